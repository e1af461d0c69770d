import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Dialogs 1.3
import QtTest 1.12
import Qt.labs.settings 1.0
import AppTools 1.0
import "qrc:/Theme"
import "qrc:/Components/VinDecode"
import "../../qml/shell"

// The VIN page with the real decoder, which talks HTTPS to the local test server. The
// page is opened on a page stack as the tool grid opens it, with the test's decoder.
Item {
    id: root
    width: 900
    height: 700

    readonly property string pageUrl: "qrc:/Pages/VinDecode.qml"
    readonly property QtObject vd: testVinDecode
    readonly property string validVin: "5UXWX7C5*BA123456"

    // A small reply: element 4 carries five remarks (one of them of no known type), the
    // others rows, among them values with commas and quotes and one lower-case name.
    readonly property var smallResults: [
        { Variable: "Suggested VIN", Value: "", VariableId: 142, ValueId: "" },
        { Variable: "Error Code", Value: "1,4,14", VariableId: 143, ValueId: "1,4,14" },
        { Variable: "Possible Values", Value: "", VariableId: 144, ValueId: "" },
        { Variable: "Additional Error Text", Value: "", VariableId: 156, ValueId: "" },
        { Variable: "Error Text", VariableId: 191, ValueId: "",
          Value: "0 - VIN decoded clean; 1 - Check Digit (9th position) does not calculate properly; "
                 + "4 - VIN corrected; 14 - Unable to provide information for all the characters; x - odd remark" },
        { Variable: "Make", Value: "BMW", VariableId: 26, ValueId: "452" },
        { Variable: "Model", Value: "X5", VariableId: 28, ValueId: "1721" },
        { Variable: "Gross Vehicle Weight Rating From", Value: "Class 2E: 6,001 - 7,000 lb (2,722 - 3,175 kg)",
          VariableId: 25, ValueId: "15" },
        { Variable: "Note", Value: "Sold as \"xDrive35i\"", VariableId: 114, ValueId: "" },
        { Variable: "doors", Value: "4", VariableId: 14, ValueId: "" },
        { Variable: "Plant City", Value: "Spartanburg", VariableId: 31, ValueId: "" },
        { Variable: "Destination Market", Value: null, VariableId: 10, ValueId: null }
    ]
    readonly property var smallVariables: ["Make", "Model", "Gross Vehicle Weight Rating From", "Note", "doors",
                                           "Plant City"]

    StackView {
        id: stack
        anchors.fill: parent
    }

    ClipboardReader {
        id: clipboard
    }

    SelectionSource {
        id: selection
        test: testCase
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    EditRun {
        id: editRun
        test: testCase
        clipboard: clipboard
        selection: selection
    }

    LayoutWait {
        id: layout
        test: testCase
    }

    Settings {
        id: stored
        category: "VinDecode"
    }

    SignalSpy {
        id: successSpy
        target: testVinDecode
        signalName: "decodeSuccess"
    }

    SignalSpy {
        id: errorSpy
        target: testVinDecode
        signalName: "decodeError"
    }

    Component {
        id: tableComponent

        Item {
            property alias table: table
            property int regexSignals: 0

            width: 600
            height: 400

            PVinDecodeDataTable {
                id: table
                anchors.fill: parent
                anchors.margins: Scaling.ps_4
                onFilteRegexChanged: ++parent.regexSignals
            }
        }
    }

    // Helpers shared by the test cases.
    QtObject {
        id: helper

        property var test: testCase

        function openPage() {
            var page = stack.push(root.pageUrl, { titleStr: "VIN Decode", vinDecode: root.vd }, StackView.Immediate)
            if (!page)
                throw new Error("the page did not load")
            return page
        }

        function child(item, name) {
            var found = test.findChild(item, name)
            if (!found)
                throw new Error("no child " + name)
            return found
        }

        function reply(results) {
            vinServer.setReply(200, JSON.stringify({ Count: results.length, Message: "Results returned successfully",
                                                     SearchCriteria: "VIN:" + root.validVin, Results: results }))
        }

        // Decodes through the page's button and waits for the models to be filled.
        function decode(page) {
            child(page, "vinField").text = root.validVin
            child(page, "modelYearField").text = ""
            successSpy.clear()
            layout.click(child(page, "requestButton"))
            successSpy.wait(10000)
            test.compare(page.state, "successSingle")
        }

        function column(c) {
            var model = root.vd.dataModel
            var values = []
            for (var r = 0; r < model.rowCount(); ++r)
                values.push(model.data(model.index(r, c), 0))
            return values
        }

        // What the UTF-16 comparison of the proxy gives, from the texts themselves.
        function sorted(values, descending) {
            var copy = values.slice().sort()
            return descending ? copy.reverse() : copy
        }

        // The cells that the table shows now, by their text.
        function cell(table, text) {
            var cells = table.contentItem.children
            for (var i = 0; i < cells.length; ++i) {
                var label = test.findChild(cells[i], "cellText")
                if (label && label.text === text && cells[i].visible)
                    return cells[i]
            }
            throw new Error("no cell shows " + text)
        }

        // Whether the table shows its model: laid out with every row of the proxy, its
        // header made for both columns and a cell loaded for each row on screen. Until its
        // first layout the table counts one column and no row; the header's Repeater then
        // replaces its cells, and a press on one of those early cells goes nowhere.
        function laidOut(table) {
            var repeater = test.findChild(table, "columnsRepeater")
            if (!table.model || table.rows !== table.model.rowCount() || table.columns !== 2
                    || !repeater || repeater.count !== 2 || !repeater.itemAt(1))
                return false
            if (!layout.settled(table))
                return false
            var shown = 0
            var cells = table.contentItem.children
            for (var i = 0; i < cells.length; ++i) {
                if (cells[i].visible && test.findChild(cells[i], "cellText"))
                    ++shown
            }
            return table.rows === 0 || shown > 0
        }

        function waitForLayout(table) {
            test.tryVerify(function () { return laidOut(table) }, 5000, "the table is laid out")
        }

        function openResults(page) {
            helper.child(page, "tabView").currentIndex = 0
            test.tryVerify(function () { return test.findChild(page, "dataTable") })
            var table = child(page, "dataTable")
            waitForLayout(table)
            return table
        }

        function openWarnings(page) {
            helper.child(page, "tabView").currentIndex = 1
            test.tryVerify(function () { return test.findChild(page, "warningsView") })
            return child(page, "warningsView")
        }

        function entries(view) {
            var list = child(view, "warningsList")
            var result = []
            for (var i = 0; i < list.count; ++i)
                result.push(list.model.data(list.model.index(i, 1), 0))
            return result
        }

        // Puts the proxies back as a fresh decoder has them.
        function resetModels() {
            root.vd.dataModel.sort(-1, 0)
            root.vd.dataModel.setFilterRegExp("")
            var warnings = root.vd.warningsModel
            if (!warnings.infosEnabled)
                warnings.toggleInfos()
            if (!warnings.warningsEnabled)
                warnings.toggleWarnings()
            if (!warnings.errorsEnabled)
                warnings.toggleErrors()
            // No pattern at all, so that remarks of no known type show again.
            warnings.setFilterRegExp("")
        }
    }

    TestCase {
        id: testCase
        name: "VinDecodePage"
        when: windowShown

        property var page: null

        function init() {
            vd.vin = ""
            vd.modelYear = ""
            vd.lastUsedFilter = ""
            helper.resetModels()
            helper.reply(root.smallResults)
            page = helper.openPage()
            successSpy.clear()
            errorSpy.clear()
        }

        function cleanup() {
            stack.clear()
            page = null
            // A request left running would answer into the next case.
            vd.stopDecode()
            wait(50)
            vinServer.releaseHeldReplies()
            vinServer.setReply(200, "{}")
        }

        function test_openShowsStoredInputs() {
            stack.clear()
            vd.vin = "1hgcm82633a004352"
            vd.modelYear = "2011"
            page = helper.openPage()
            compare(page.state, "")
            compare(helper.child(page, "resultArea").currentIndex, 0)
            compare(helper.child(page, "title").text, "VIN Decode")
            compare(helper.child(page, "vinField").text, "1HGCM82633A004352")
            compare(helper.child(page, "modelYearField").text, "2011")
            compare(helper.child(page, "requestButton").enabled, true)
            compare(helper.child(page, "stopButton").visible, false)
        }

        function test_vinInput_data() {
            return [
                { tag: "typed lower case after blanks", typed: "  5uxwx7c5*ba123456", pasted: "" },
                { tag: "pasted with blanks around", typed: "", pasted: "  5uxwx7c5*ba123456 " },
                { tag: "blank typed inside is refused", typed: "5UXWX7C5* BA123456", pasted: "" }
            ]
        }

        function test_vinInput(data) {
            var field = helper.child(page, "vinField")
            layout.click(field)
            verify(field.activeFocus)
            if (data.pasted !== "") {
                tryVerify(function () { return clipboard.put(data.pasted) })
                keySequence(StandardKey.Paste)
            }
            for (var i = 0; i < data.typed.length; ++i)
                keyClick(data.typed.charAt(i))
            compare(field.text, validVin)
            compare(vd.vin, validVin)
            compare(stored.value("vin"), validVin)
            compare(field.acceptableInput, true)
            compare(helper.child(page, "vinErrorText").visible, false)
        }

        // Puts the value where the way pastes from and pastes it into the field that has the
        // focus: the clipboard for the keys and the menu, the primary selection for a middle
        // click at the end of the field.
        function pasteVin(way, field, value) {
            if (way === "middle click") {
                selection.skipUnlessSupported()
                tryVerify(function () { return selection.put(value) })
                mouseClick(field, field.width - 5, field.height / 2, Qt.MiddleButton)
                verify(field.activeFocus)
                return
            }
            tryVerify(function () { return clipboard.put(value) })
            verify(field.activeFocus)
            if (way === "Ctrl+V") {
                keyClick(Qt.Key_V, Qt.ControlModifier)
            } else if (way === "Shift+Insert") {
                keyClick(Qt.Key_Insert, Qt.ShiftModifier)
            } else {
                mouseClick(field, field.width - 5, field.height / 2, Qt.RightButton)
                var menu = findChild(field, "contextMenu")
                tryCompare(menu, "opened", true)
                compare(menu.itemAt(2).text, "Paste")
                mouseClick(menu.itemAt(2))
                tryCompare(menu, "visible", false)
            }
        }

        // A pasted VIN loses its white space and stands in capitals before the validator judges
        // it, whichever way it is pasted; what is still too long is refused whole, and Ctrl+Z
        // takes a paste back.
        function test_vinPaste_data() {
            var vin = "1HGCM82633A004352"
            var cases = [
                { tag: "blanks inside", typed: "", pasted: "1hg cm826 33a004352", text: vin, undone: [] },
                { tag: "blanks around", typed: "", pasted: "  1hgcm82633a004352 ", text: vin, undone: [] },
                { tag: "tabs and a line end", typed: "", pasted: "1HGCM\t82633A\t004352\n", text: vin, undone: [] },
                { tag: "lower case", typed: "", pasted: "1hgcm82633a004352", text: vin, undone: [] },
                { tag: "too many characters", typed: "", pasted: "1HG CM826 33A004352 9", text: "", undone: [] },
                { tag: "too many after a typed part", typed: "1HG", pasted: "cm826 33a004352 9", text: "1HG", undone: [] },
                { tag: "undo of a clean VIN", typed: "", pasted: vin, text: vin, undone: [""] },
                { tag: "undo of a VIN with blanks around", typed: "", pasted: " 1hgcm82633a004352 ", text: vin, undone: [""] },
                { tag: "undo after a typed part", typed: "1HG", pasted: "cm826 33a004352", text: vin, undone: ["1HG", ""] }
            ]
            var rows = []
            var ways = ["Ctrl+V", "Shift+Insert", "menu", "middle click"]
            for (var i = 0; i < cases.length; ++i) {
                for (var w = 0; w < ways.length; ++w) {
                    var row = Object.assign({}, cases[i])
                    row.tag = cases[i].tag + ", " + ways[w]
                    row.way = ways[w]
                    rows.push(row)
                }
            }
            return rows
        }

        function test_vinPaste(data) {
            var field = helper.child(page, "vinField")
            layout.click(field)
            verify(field.activeFocus)
            for (var i = 0; i < data.typed.length; ++i)
                keyClick(data.typed.charAt(i))
            pasteVin(data.way, field, data.pasted)
            compare(field.text, data.text)
            compare(vd.vin, data.text)
            compare(stored.value("vin"), data.text)
            compare(field.acceptableInput, data.text.length === 17)
            compare(helper.child(page, "vinErrorText").visible, data.text.length !== 17)
            compare(helper.child(page, "requestButton").enabled, data.text.length === 17)
            if (data.text !== data.typed)
                compare(field.cursorPosition, data.text.length)
            for (var u = 0; u < data.undone.length; ++u) {
                keySequence(StandardKey.Undo)
                compare(field.text, data.undone[u])
                compare(vd.vin, data.undone[u])
            }
        }

        function test_yearTypingStopsAtFourDigits() {
            var field = helper.child(page, "modelYearField")
            layout.click(field)
            for (var c of "20115x")
                keyClick(c)
            compare(field.text, "2011")
            compare(vd.modelYear, "2011")
            compare(stored.value("modelyear"), "2011")
        }

        // What typing leaves in the VIN field: up to 17 letters, digits, * and !.
        readonly property var vinRules: ({
            typeable: function (text) { return /^[A-Z0-9*!]{0,17}$/.test(text) },
            acceptable: function (text) { return /^[A-Z0-9*!]{17}$/.test(text) }
        })

        function startEditRun() {
            editRun.field = helper.child(page, "vinField")
            editRun.errorMark = helper.child(page, "vinErrorText")
            editRun.rules = vinRules
        }

        // Sequences of edits through keys and the mouse, each step checked against what
        // typing reaches: a paste goes over the selection shown, also right after Ctrl+Z, and
        // a lower-case letter typed inside the VIN stays where it was typed.
        function test_vinEditSequences_data() {
            var vin = "1HGCM82633A004352"
            var cases = [
                { tag: "a paste over ABC selected again by Ctrl+Z", ways: 3, steps: [
                    ["type", "abc", null, "ABC"], ["selectAll"], ["key", Qt.Key_Delete, null, ""],
                    ["undo", null, null, "ABC", "ABC"], ["paste", "xy", "WAY", "XY"]] },
                { tag: "a VIN over 16 characters selected again by Ctrl+Z", ways: 3, steps: [
                    ["type", "1hgcm82633a00435"], ["selectAll"], ["key", Qt.Key_Delete, null, ""],
                    ["undo", null, null, "1HGCM82633A00435", "1HGCM82633A00435"], ["paste", " 1hg cm82633a004352", "WAY", vin]] },
                { tag: "Ctrl+Z of a Backspace after a pasted VIN", ways: 4, steps: [
                    ["paste", vin.toLowerCase(), "WAY", vin], ["key", Qt.Key_Backspace, null, vin.substr(0, 16)],
                    ["undo", null, null, vin], ["undo", null, null, ""], ["redo", null, null, vin]] },
                { tag: "lower case typed inside the VIN", ways: 0, steps: [
                    ["type", "1hg", null, "1HG"], ["key", Qt.Key_Home], ["key", Qt.Key_Right], ["type", "c", null, "1CHG"],
                    ["type", "m", null, "1CMHG"], ["undo", null, null, "1HG"], ["redo", null, null, "1CMHG"]] }
            ]
            return editRun.rows(cases)
        }

        function test_vinEditSequences(data) {
            startEditRun()
            editRun.runSteps(data.steps, data.tag)
            var field = helper.child(page, "vinField")
            compare(vd.vin, field.text)
            compare(helper.child(page, "requestButton").enabled, vinRules.acceptable(field.text))
            // The request goes out only for an acceptable VIN.
            layout.click(helper.child(page, "requestButton"))
            compare(page.state, vinRules.acceptable(field.text) ? "startSingle" : "")
        }

        // Random sequences of ordinary edits, each checked step by step and typed again in
        // capitals, which must leave the same texts, cursors and selections.
        function test_vinRandomEdits() {
            startEditRun()
            var vin = "1HGCM82633A004352"
            var typed = ["1", "h", "g", "c", "M", "*", "!", " ", "-", "z", "9", "a"]
            var pasted = [vin, vin.toLowerCase(), " 1hg cm826 33a004352 ", vin + "9", "xy", "5UXWX7C5*BA", "a-b"]
            editRun.runRandom(46, editRuns > 0 ? editRuns : 40, 8, typed, pasted)
        }

        function test_enabledRule_data() {
            return [
                { tag: "valid VIN, no year", vin: validVin, year: "", enabled: true },
                { tag: "valid VIN, four digits", vin: validVin, year: "2011", enabled: true },
                { tag: "valid VIN, two digits", vin: validVin, year: "11", enabled: false },
                { tag: "valid VIN, three digits", vin: validVin, year: "201", enabled: false },
                { tag: "short VIN, no year", vin: "5UXWX7C5", year: "", enabled: false },
                { tag: "short VIN, four digits", vin: "5UXWX7C5", year: "2011", enabled: false },
                { tag: "wildcard VIN", vin: "5UXWX7C5*BA!!!!!!", year: "", enabled: true }
            ]
        }

        function test_enabledRule(data) {
            var vinField = helper.child(page, "vinField")
            vinField.text = data.vin
            helper.child(page, "modelYearField").text = data.year
            compare(helper.child(page, "requestButton").enabled, data.enabled)
            compare(helper.child(page, "stopButton").enabled, data.enabled)
            compare(helper.child(page, "vinErrorText").visible, !vinField.acceptableInput)
            compare(helper.child(page, "modelYearField").acceptableInput, data.year.length !== 2 && data.year.length !== 3)
        }

        function test_states_data() {
            return [
                { tag: "usable reply", status: 200, body: null, state: "successSingle", index: 2, errors: [] },
                { tag: "not JSON", status: 200, body: "<html>busy</html>", state: "errorSingle", index: 1, errors: [0] },
                { tag: "server error, empty body", status: 500, body: "", state: "errorSingle", index: 1, errors: [1, 0] }
            ]
        }

        function test_states(data) {
            if (data.body !== null)
                vinServer.setReply(data.status, data.body, 800)
            else
                vinServer.setReply(200, JSON.stringify({ Results: root.smallResults }), 800)
            helper.child(page, "vinField").text = validVin
            layout.click(helper.child(page, "requestButton"))
            // The request has started: the busy page and "Stop Request".
            compare(page.state, "startSingle")
            compare(helper.child(page, "resultArea").currentIndex, 3)
            compare(helper.child(page, "requestButton").visible, false)
            compare(helper.child(page, "stopButton").visible, true)
            verify(helper.child(page, "busyIndicator").visible)

            tryCompare(page, "state", data.state, 10000)
            // A failed reply reports its network error and then its end.
            tryCompare(errorSpy, "count", data.errors.length)
            compare(helper.child(page, "resultArea").currentIndex, data.index)
            compare(helper.child(page, "requestButton").visible, true)
            compare(helper.child(page, "stopButton").visible, false)
            compare(errorSpy.signalArguments.map(function (a) { return a[0] }), data.errors)
        }

        function test_stopRequest() {
            vinServer.setReply(200, JSON.stringify({ Results: root.smallResults }), 5000)
            helper.child(page, "vinField").text = validVin
            layout.click(helper.child(page, "requestButton"))
            compare(page.state, "startSingle")
            layout.click(helper.child(page, "stopButton"))
            tryCompare(errorSpy, "count", 2)
            compare(page.state, "errorSingle")
            compare(helper.child(page, "resultArea").currentIndex, 1)
            compare(helper.child(page, "errorText").visible, true)
            compare(successSpy.count, 0)
        }

        function test_editWhileRunning() {
            vinServer.setReply(200, JSON.stringify({ Results: root.smallResults }), 800)
            var field = helper.child(page, "vinField")
            field.text = validVin
            layout.click(helper.child(page, "requestButton"))
            compare(page.state, "startSingle")
            field.text = "5UXWX7C5*BA12345"
            compare(page.state, "")
            compare(helper.child(page, "resultArea").currentIndex, 0)
            compare(helper.child(page, "requestButton").visible, true)
            compare(helper.child(page, "stopButton").visible, false)
            // The running request still delivers its outcome.
            successSpy.wait(10000)
            compare(page.state, "successSingle")
        }

        // A request for another VIN while the first one runs; the server holds the first
        // answer until the second VIN's results are shown. Once that answer, a success or a
        // failure, has come in too, the field, the state, the table, the warnings, "Copy All"
        // and the CSV file all still belong to the second VIN.
        function test_earlierVinAnswersLate_data() {
            return [
                { tag: "late success", status: 200,
                  body: JSON.stringify({ Results: [{ Variable: "Make", Value: "AUDI" }, {}, {}, {},
                                                   { Value: "1 - Check Digit wrong; 4 - VIN corrected" },
                                                   { Variable: "Model", Value: "A4" }] }) },
                { tag: "late failure", status: 500, body: JSON.stringify({ Message: "Failure" }) }
            ]
        }

        function test_earlierVinAnswersLate(data) {
            var field = helper.child(page, "vinField")
            field.text = "WAUZZZ8K9BA000001"
            vinServer.queueHeldReply(data.status, data.body)
            layout.click(helper.child(page, "requestButton"))
            tryVerify(function () { return vinServer.heldReplyCount() === 1 }, 10000, "the server holds the request")
            compare(page.state, "startSingle")

            field.text = validVin
            compare(page.state, "")
            helper.reply([{ Variable: "Make", Value: "BMW" }, {}, {}, {}, { Value: "0 - VIN decoded clean" },
                          { Variable: "Model", Value: "X5" }])
            layout.click(helper.child(page, "requestButton"))
            tryCompare(page, "state", "successSingle", 10000)

            vinServer.releaseHeldReplies()
            tryVerify(function () { return vinReplies.count() === 0 }, 10000, "the first answer is in or refused")
            compare(page.state, "successSingle")
            compare(helper.child(page, "resultArea").currentIndex, 2)
            compare(field.text, validVin)
            compare(vd.vin, validVin)
            compare(helper.column(0), ["Make", "Model"])
            compare(helper.column(1), ["BMW", "X5"])
            compare(helper.child(page, "warningsTab").title, "Info (1) / Warnings (0) / Errors (0)")
            compare(helper.entries(helper.openWarnings(page)), ["Info"])

            // "Copy All" from the table's menu, onto the real clipboard, and the CSV file.
            var csv = "Variable name,Value\nMake,BMW\nModel,X5\n"
            var table = helper.openResults(page)
            var cell = helper.cell(table, "BMW")
            tryVerify(function () { return clipboard.put("something else") })
            mouseClick(cell, 10, 10, Qt.RightButton)
            var menu = helper.child(cell, "cellMenu")
            tryCompare(menu, "opened", true)
            mouseClick(menu.itemAt(1))
            tryCompare(menu, "visible", false)
            tryVerify(function () { return clipboard.read() === csv }, 5000, clipboard.read())
            page.saveAccepted(testFiles.url("late.csv"))
            helper.child(page, "messageDialog").close()
            compare(testFiles.read("late.csv"), csv)
            compare([successSpy.count, errorSpy.count], [1, 0])
        }

        function test_tabTitles() {
            helper.decode(page)
            compare(helper.child(page, "resultsTab").title, "Results")
            var tab = helper.child(page, "warningsTab")
            compare(tab.title, "Info (1) / Warnings (2) / Errors (1)")
            // The title follows the counters of the next result.
            helper.reply([{}, {}, {}, {}, { Value: "1 - a; 5 - b; 6 - c; 400 - d" }])
            helper.decode(page)
            compare(tab.title, "Info (0) / Warnings (1) / Errors (3)")
        }

        function test_resultsShown() {
            helper.decode(page)
            var table = helper.openResults(page)
            compare(table.model, vd.dataModel)
            compare(table.rows, root.smallVariables.length)
            compare(helper.column(0), root.smallVariables)
            compare(helper.child(page, "headerCell0").visible, true)
            compare(helper.child(helper.child(page, "headerCell0"), "headerText").text, "Variable name")
            compare(helper.child(helper.child(page, "headerCell1"), "headerText").text, "Value")
            // Rows alternate from the tint on row 0, also after sorting.
            verify(Qt.colorEqual(helper.cell(table, "BMW").color, Theme.lightTintColor))
            verify(Qt.colorEqual(helper.cell(table, "X5").color, "white"))
            table.model.sort(1, 0)
            compare(helper.column(1)[0], "4")
            // The sorted rows are shown once the table has laid them out anew.
            tryVerify(function () { return helper.laidOut(table) && helper.cell(table, "4").y === 0 })
            verify(Qt.colorEqual(helper.cell(table, "4").color, Theme.lightTintColor))
        }

        function clickHeader(column) {
            var cell = helper.child(page, "headerCell" + column)
            layout.click(cell, Scaling.ps_12 + 30, cell.height / 2)
        }

        function chevron(column) {
            return helper.child(helper.child(page, "headerCell" + column), "chevron")
        }

        function test_sortByHeader() {
            helper.decode(page)
            helper.openResults(page)
            var values = helper.column(1)
            compare(chevron(0).visible, false)
            compare(chevron(1).visible, false)

            clickHeader(1)
            compare(helper.column(1), helper.sorted(values, true))
            compare(chevron(1).visible, true)
            compare(chevron(1).rotation, 0)
            compare(chevron(0).visible, false)

            clickHeader(1)
            compare(helper.column(1), helper.sorted(values, false))
            compare(chevron(1).rotation, 180)

            clickHeader(0)
            var names = helper.column(0)
            compare(names, helper.sorted(root.smallVariables, true))
            compare(names[0], "doors")
            compare(chevron(0).visible, true)
            compare(chevron(0).rotation, 0)
            compare(chevron(1).visible, false)
        }

        function test_search() {
            vinServer.setReplyFixture(200, "decode_reply.json")
            helper.decode(page)
            var table = helper.openResults(page)
            var all = table.model.rowCount()
            verify(all > 20, "the fixture fills more than a screen")
            table.contentY = 400
            var spy = createTemporaryObject(spyComponent, testCase, { target: table })
            var field = helper.child(page, "searchField")
            layout.click(field)
            for (var c of "Engine")
                keyClick(c)
            compare(spy.count, 6)
            compare(spy.signalArguments[5][0], "Engine")
            compare(vd.lastUsedFilter, "Engine")
            compare(stored.value("lastusedfilter"), "Engine")
            var names = helper.column(0)
            verify(names.length > 0 && names.length < all)
            verify(names.every(function (n) { return n.indexOf("Engine") >= 0 }), names)
            // Case-sensitive, on the variable name only.
            compare(names.indexOf("Other Engine Info") >= 0, true)
            compare(helper.child(table, "verticalTableScroll").position, 0)

            layout.click(helper.child(page, "clearSearchButton"))
            compare(field.text, "")
            compare(table.model.rowCount(), all)
            compare(vd.lastUsedFilter, "")
            compare(spy.count, 7)
        }

        // After the clear button the field still follows the remembered search text: a
        // text set from outside shows in the field and filters the rows.
        function test_clearKeepsSearchBound() {
            helper.decode(page)
            var table = helper.openResults(page)
            var field = helper.child(page, "searchField")
            layout.click(field)
            for (var c of "Plant")
                keyClick(c)
            compare(vd.lastUsedFilter, "Plant")
            layout.click(helper.child(page, "clearSearchButton"))
            compare(field.text, "")
            compare(vd.lastUsedFilter, "")
            compare(helper.column(0).length, root.smallVariables.length)

            vd.lastUsedFilter = "Model"
            compare(field.text, "Model")
            compare(helper.column(0), ["Model"])
        }

        // The page opened again shows the remembered search text and filters by it.
        function test_rememberedSearchShown() {
            helper.decode(page)
            stack.clear()
            vd.lastUsedFilter = "Model"
            vd.dataModel.setFilterRegExp("")
            page = helper.openPage()
            helper.decode(page)
            helper.openResults(page)
            compare(helper.child(page, "searchField").text, "Model")
            compare(helper.column(0), ["Model"])
        }

        function test_cellMenu_data() {
            return [
                { tag: "Copy", item: 0, copied: "Spartanburg" },
                { tag: "Copy All", item: 1, copied: null }
            ]
        }

        function test_cellMenu(data) {
            helper.decode(page)
            var table = helper.openResults(page)
            var cell = helper.cell(table, "Spartanburg")
            var menu = helper.child(cell, "cellMenu")
            tryVerify(function () { return clipboard.put("something else") })

            mouseClick(cell, 10, 10, Qt.LeftButton)
            compare(menu.opened, false)
            mouseClick(cell, 10, 10, Qt.RightButton)
            tryCompare(menu, "opened", true)
            compare(menu.itemAt(0).text, "Copy")
            compare(menu.itemAt(1).text, "Copy All")
            compare(menu.itemAt(2).text, "Save To File")
            mouseClick(menu.itemAt(data.item))
            tryCompare(menu, "visible", false)
            var expected = data.copied !== null ? data.copied : vd.dataToCsv()
            tryVerify(function () { return clipboard.read() === expected }, 5000, clipboard.read())
            if (data.copied === null) {
                var lines = expected.split("\n")
                compare(lines[0], "Variable name,Value")
                verify(lines.indexOf("Gross Vehicle Weight Rating From,\"Class 2E: 6,001 - 7,000 lb (2,722 - 3,175 kg)\"") > 0,
                       expected)
                verify(lines.indexOf("Note,\"Sold as \"\"xDrive35i\"\"\"") > 0, expected)
            }
        }

        function test_saveToFile_data() {
            return [
                { tag: "written", name: "vin.csv", ok: true, title: "Export Sucessful",
                  text: "Export to CSV file completed", icon: StandardIcon.Information },
                { tag: "folder missing", name: "missing/vin.csv", ok: false, title: "Errors during export",
                  text: "Failed to export CSV file", icon: StandardIcon.Critical }
            ]
        }

        function test_saveToFile(data) {
            helper.decode(page)
            var table = helper.openResults(page)
            // The menu opens the save dialog.
            var cell = helper.cell(table, "BMW")
            mouseClick(cell, 10, 10, Qt.RightButton)
            var menu = helper.child(cell, "cellMenu")
            tryCompare(menu, "opened", true)
            mouseClick(menu.itemAt(2))
            var dialog = helper.child(page, "saveDialog")
            tryCompare(dialog, "visible", true)
            dialog.close()

            table.model.sort(0, 0)
            page.saveAccepted(testFiles.url(data.name))
            compare(testFiles.exists(data.name), data.ok)
            if (data.ok)
                compare(testFiles.read(data.name), vd.dataToCsv())
            var message = helper.child(page, "messageDialog")
            compare(message.visible, true)
            compare(message.title, data.title)
            compare(message.text, data.text)
            compare(message.icon, data.icon)
            message.close()
            // The location is stored either way, and the next dialog opens in its folder.
            compare(vd.lastUsedCsvExpFolder, testFiles.localPath(data.name))
            var folder = testFiles.url(data.name)
            compare(String(dialog.folder), folder.substring(0, folder.lastIndexOf("/")))
        }

        // Folder names that a joined "file://" text would cut at "#" or "?" or decode once
        // too often: the export goes there, the location is stored as the local path, and
        // the next save dialog opens on that folder.
        function test_saveDialogOpensInStoredFolder_data() {
            return [
                { tag: "hash", folder: "run #2" },
                { tag: "question mark, percent, non-ASCII", folder: "why?/%41 Größe" }
            ]
        }

        function test_saveDialogOpensInStoredFolder(data) {
            verify(testFiles.makeFolder(data.folder))
            var name = data.folder + "/vin.csv"
            helper.decode(page)
            var table = helper.openResults(page)
            page.saveAccepted(testFiles.url(name))
            helper.child(page, "messageDialog").close()
            compare(testFiles.read(name), vd.dataToCsv())
            compare(vd.lastUsedCsvExpFolder, testFiles.localPath(name))

            var cell = helper.cell(table, "BMW")
            mouseClick(cell, 10, 10, Qt.RightButton)
            var menu = helper.child(cell, "cellMenu")
            tryCompare(menu, "opened", true)
            mouseClick(menu.itemAt(2))
            var dialog = helper.child(page, "saveDialog")
            tryCompare(dialog, "visible", true)
            compare(String(dialog.folder), testFiles.url(data.folder))
            // The path the dialog shows for its folder.
            compare(dialog.urlToPath(dialog.folder), testFiles.localPath(data.folder))
            dialog.close()
        }

        function test_toggles() {
            helper.decode(page)
            var view = helper.openWarnings(page)
            var all = ["Info", "Error", "Warning", "Warning", "Not Defined"]
            compare(helper.entries(view), all)
            var info = helper.child(view, "infoToggle")
            var errors = helper.child(view, "errorToggle")
            compare([info.checked, helper.child(view, "warningToggle").checked, errors.checked], [true, true, true])

            layout.click(info)
            compare(info.checked, false)
            compare(vd.warningsModel.infosEnabled, false)
            compare(helper.entries(view), ["Error", "Warning", "Warning"])
            layout.click(errors)
            compare(helper.entries(view), ["Warning", "Warning"])

            // The list is made again with the page: the toggles show what is hidden.
            stack.clear()
            page = helper.openPage()
            helper.decode(page)
            view = helper.openWarnings(page)
            info = helper.child(view, "infoToggle")
            errors = helper.child(view, "errorToggle")
            compare([info.checked, helper.child(view, "warningToggle").checked, errors.checked], [false, true, false])
            compare(helper.entries(view), ["Warning", "Warning"])

            layout.click(info)
            layout.click(errors)
            compare([info.checked, errors.checked], [true, true])
            // Once filtered, remarks of no known type stay hidden.
            compare(helper.entries(view), ["Info", "Error", "Warning", "Warning"])
            // A change of the flags from elsewhere shows at once.
            vd.warningsModel.toggleWarnings()
            compare(helper.child(view, "warningToggle").checked, false)
        }

        function test_warningEntries() {
            helper.decode(page)
            var view = helper.openWarnings(page)
            var list = helper.child(view, "warningsList")
            var expected = [
                ["Info", view.infoLightColor, "info", "VIN decoded clean", "(0)"],
                ["Error", view.errorLightColor, "error", "Check Digit (9th position) does not calculate properly", "(1)"],
                ["Warning", view.warningLightColor, "warning", "VIN corrected", "(4)"],
                ["Warning", view.warningLightColor, "warning", "Unable to provide information for all the characters", "(14)"],
                ["Not Defined", view.errorLightColor, "error", "odd remark", "(x)"]
            ]
            compare(list.count, expected.length)
            for (var i = 0; i < expected.length; ++i) {
                list.positionViewAtIndex(i, ListView.Contain)
                tryVerify(function () { return list.itemAtIndex(i) !== null }, 5000, "entry " + i)
                var entry = list.itemAtIndex(i)
                verify(Qt.colorEqual(entry.color, expected[i][1]), expected[i][0])
                compare(String(helper.child(entry, "typeIcon").source), "qrc:/Images/Icons/" + expected[i][2] + ".svg")
                compare(helper.child(entry, "message").text, expected[i][3])
                compare(helper.child(entry, "code").text, expected[i][4])
            }
        }
    }

    Component {
        id: spyComponent
        SignalSpy {
            signalName: "filteRegexChanged"
        }
    }

    // The table by itself: the search text handed in and the column borders.
    TestCase {
        name: "VinDecodeDataTable"
        when: windowShown && testCase.completed

        function initTestCase() {
            helper.reply(root.smallResults)
            successSpy.clear()
            vd.decode(root.validVin, "")
            successSpy.wait(10000)
        }

        function init() {
            helper.resetModels()
        }

        function test_handedInSearchTextSendsNoSignal() {
            var holder = createTemporaryObject(tableComponent, root)
            var table = holder.table
            table.filterRegex = "Plant"
            table.model = vd.dataModel
            // The search field belongs to a header cell, which the table may lay out only
            // after the first frame.
            tryVerify(function() { return findChild(table, "searchField") !== null })
            var field = findChild(table, "searchField")
            compare(field.text, "Plant")
            compare(helper.column(0), ["Plant City"])
            compare(holder.regexSignals, 0)
            table.filterRegex = "Make"
            compare(field.text, "Make")
            compare(helper.column(0), ["Make"])
            compare(holder.regexSignals, 0)
        }

        function test_calcResize_data() {
            // The table is 592 wide; the scroll bar keeps 2 * 4 + 12 = 20 free.
            return [
                { tag: "narrower", move: -100, size: 100 },
                { tag: "first column at the minimum", move: -150, size: 200 },
                { tag: "just above the minimum", move: -149, size: 51 },
                { tag: "second column at the minimum", move: 592 - 20 - 50 - 200, size: 200 },
                { tag: "just above it", move: 592 - 20 - 50 - 201, size: 521 }
            ]
        }

        function test_calcResize(data) {
            var holder = createTemporaryObject(tableComponent, root)
            var table = holder.table
            table.model = vd.dataModel
            compare(table.width, 592)
            compare(table.scrollRightMargin, 20)
            table.calcResize(data.move)
            compare(table.column1Size, data.size)
            compare(table.columnSizes, [data.size, 600 - data.size - 20])
        }

        function test_dragColumnBorder_data() {
            return [
                { tag: "edge of the first column", column: 0 },
                { tag: "edge of the second column", column: 1 }
            ]
        }

        function test_dragColumnBorder(data) {
            var holder = createTemporaryObject(tableComponent, root)
            var table = holder.table
            table.model = vd.dataModel
            helper.waitForLayout(table)
            dragBorder(table, data.column)
            compare(table.column1Size, 240)
            compare(findChild(table, "headerCell0").width, 240)
        }

        // Drags the right edge of a header cell 40 pixels to the right. Pointer positions
        // are in the table's coordinates: the handle of the first column moves with the
        // border, the one of the second stays where it is.
        function dragBorder(table, column) {
            var handle = helper.child(helper.child(table, "headerCell" + column), "resizeHandle")
            var start = handle.mapToItem(table, 2, 10)
            mousePress(table, start.x, start.y)
            for (var step = 1; step <= 4; ++step)
                mouseMove(table, start.x + 10 * step, start.y)
            mouseRelease(table, start.x + 40, start.y)
        }

        // A second decode resets the model, and a search can hide every row: the header
        // stays the same items through both, so the search field keeps the focus and the
        // typing, and the column borders can still be dragged.
        function test_headerOutlivesModelChanges_data() {
            return [
                { tag: "second decode", typed: "", rows: 6 },
                { tag: "search that hides every row", typed: "zz", rows: 0 }
            ]
        }

        function test_headerOutlivesModelChanges(data) {
            var holder = createTemporaryObject(tableComponent, root)
            var table = holder.table
            table.model = vd.dataModel
            helper.waitForLayout(table)
            var firstCell = helper.child(table, "headerCell0")
            var field = helper.child(table, "searchField")
            layout.click(field)
            verify(field.activeFocus)

            if (data.typed === "") {
                helper.reply(root.smallResults)
                successSpy.clear()
                vd.decode(root.validVin, "")
                successSpy.wait(10000)
            }
            for (var c of data.typed)
                keyClick(c)
            tryVerify(function () { return helper.laidOut(table) && table.rows === data.rows }, 5000,
                      "the table shows " + data.rows + " rows")
            compare(helper.child(table, "headerCell0"), firstCell)
            compare(helper.child(table, "searchField"), field)
            verify(field.activeFocus)
            keyClick("M")
            compare(field.text, data.typed + "M")
            field.text = ""

            dragBorder(table, 0)
            compare(table.column1Size, 240)
        }
    }

    // Not a check: with PELKO_SHOT_DIR set, pictures of the page in the main window.
    TestCase {
        name: "Screenshots"
        when: windowShown && testCase.completed

        function shoot(window, name) {
            wait(300)
            waitForRendering(window.contentItem)
            grabImage(window.contentItem).save(shotDir + "/" + name + "_" + window.width + "x" + window.height + ".png")
        }

        function test_screens_data() {
            return [{ tag: "small", w: 640, h: 525 }, { tag: "large", w: 1280, h: 1000 }]
        }

        function test_screens(data) {
            if (shotDir === "")
                skip("PELKO_SHOT_DIR is not set")
            helper.resetModels()
            vd.lastUsedFilter = ""
            var window = createTemporaryObject(Qt.createComponent("qrc:/main.qml"), null)
            verify(window)
            window.width = data.w
            window.height = data.h
            window.requestActivate()
            tryCompare(window, "active", true)
            waitForRendering(window.contentItem)
            var mainStack = findChild(window.contentItem, "mainStackView")
            var page = mainStack.push(root.pageUrl, { titleStr: "VIN Decode", vinDecode: vd }, StackView.Immediate)
            vinServer.setReplyFixture(200, "decode_reply.json")
            helper.decode(page)
            var table = findChild(page, "dataTable")
            var cell = findChild(page, "headerCell1")
            mouseClick(cell, Scaling.ps_12 + 30, cell.height / 2)
            shoot(window, "results_sorted")
            findChild(page, "searchField").text = "Engine"
            shoot(window, "results_searched")
            findChild(page, "tabView").currentIndex = 1
            mouseClick(findChild(page, "infoToggle"))
            shoot(window, "warnings")
            mouseClick(findChild(page, "infoToggle"))
            vinServer.setReply(500, "")
            mouseClick(findChild(page, "requestButton"))
            tryCompare(page, "state", "errorSingle", 10000)
            shoot(window, "error")
            vinServer.setReply(200, "{}", 3000)
            mouseClick(findChild(page, "requestButton"))
            shoot(window, "running")
            vd.stopDecode()
            findChild(page, "searchField").text = ""
            window.close()
        }
    }
}
