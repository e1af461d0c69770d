import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.12
import AppTools 1.0
import "qrc:/Pages"
import "qrc:/Components"
import "../../qml/shell"

// The service-code page as a user drives it: typing and pasting into the code field, the
// validators, "Decode", the record fading in, "Copy All" and the unit button.
Item {
    id: root
    width: 640
    height: 525

    // The bottom bar finds the current page through this id, as in the main window.
    StackView {
        id: mainStackView
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bottomBar.top
    }

    PBottomBar {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    Component {
        id: pageComponent
        DecodeWarrantyCode {
            titleStr: "Decode Service Code"
        }
    }

    ClipboardReader {
        id: clipboard
    }

    SelectionSource {
        id: selection
        test: testCase
        anchors.right: parent.right
        anchors.bottom: bottomBar.top
    }

    LayoutWait {
        id: layout
        test: testCase
    }

    MeasureValue {
        id: unitProbe
        value: 1000
    }

    EditRun {
        id: editRun
        test: testCase
        clipboard: clipboard
        selection: selection
    }

    SignalSpy {
        id: decodedSpy
        target: AppContext.warrantyCode
        signalName: "decodedData"
    }

    SignalSpy {
        id: errorSpy
        target: AppContext.warrantyCode
        signalName: "decodeError"
    }

    TestCase {
        id: testCase
        name: "DecodeWarrantyCode"
        when: windowShown

        property var page: null

        function init() {
            // Each test starts from a field that accepts anything, as after a fresh start.
            AppContext.warrantyCode.fieldChanged("Z")
            AppContext.warrantyCode.lastUsedKey = AppContext.warrantyCode.defaultKey
            setUnit("g")
            page = mainStackView.push(pageComponent)
            verify(page)
            tryCompare(mainStackView, "busy", false)
            decodedSpy.clear()
            errorSpy.clear()
        }

        function cleanup() {
            mainStackView.clear()
            page = null
        }

        function child(name) {
            var item = findChild(page, name)
            verify(item, name)
            return item
        }

        function setUnit(name) {
            for (var i = 0; i < 4 && !unitProbe.strValue.endsWith(" " + name); ++i)
                AppContext.unitConv.cicleUnits()
            verify(unitProbe.strValue.endsWith(" " + name))
        }

        function typeInto(field, text) {
            layout.click(field)
            verify(field.activeFocus)
            keys(text)
        }

        function pasteInto(field, text) {
            tryVerify(function () { return clipboard.put(text) })
            layout.click(field)
            keySequence(StandardKey.Paste)
        }

        // Pastes what the clipboard holds into the field that has the focus, as the user does
        // it: with Ctrl+V, Shift+Insert or the field's menu, which keeps the selection.
        function pasteBy(way, field) {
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

        // The code as it is passed on: in groups with blanks between, partly in lower case.
        function spaced(code) {
            return code.substr(0, 5) + " " + code.substr(5, 5).toLowerCase() + " " + code.substr(10, 5)
                    + "  " + code.substr(15).toLowerCase()
        }

        function emptyField(erase) {
            if (erase === "Backspace") {
                keyClick(Qt.Key_End)
                while (child("warrantyCodeField").text.length > 0)
                    keyClick(Qt.Key_Backspace)
            } else {
                keySequence(StandardKey.SelectAll)
                keyClick(Qt.Key_Delete)
            }
            compare(child("warrantyCodeField").text, "")
        }

        function expectDecoded() {
            verify(child("warrantyCodeField").acceptableInput)
            verify(!child("codeErrorText").visible)
            layout.click(child("decodeButton"))
            compare(decodedSpy.count, 1)
            compare(page.state, "displayData")
        }

        function validCode(recovered, flags) {
            return testEncoder.encode(240610, "4B7KX", flags, recovered, 1180, AppContext.warrantyCode.defaultKey)
        }

        function decode(code) {
            child("warrantyCodeField").text = code
            layout.click(child("decodeButton"))
        }

        function test_pageName() {
            compare(page.name, "DecodeWarrantyCode")
            compare(child("title").text, "Decode Service Code")
            verify(findChild(bottomBar, "conversionBtn").visible)
        }

        function test_typingZeroSwitchesTheValidator() {
            var field = child("warrantyCodeField")
            var codeError = child("codeErrorText")
            typeInto(field, "0")
            compare(AppContext.warrantyCode.regexExpr.source,
                    "([0-9ABCDEFGHJKLMNPRSTUVWXYabcdefghjklmnprstuvwxy]{18}\\s*|^$)")
            verify(codeError.visible)
            // Lower case is accepted while typing and stands in capitals.
            typeInto(field, "abcdefghjk1234567")
            compare(field.text, "0ABCDEFGHJK1234567")
            verify(field.acceptableInput)
            verify(!codeError.visible)
            // A nineteenth symbol cannot be typed.
            keyClick("X")
            compare(field.text, "0ABCDEFGHJK1234567")
        }

        function test_otherVersionIsNotAcceptable() {
            var field = child("warrantyCodeField")
            typeInto(field, "7")
            verify(!field.acceptableInput)
            verify(child("codeErrorText").visible)
            layout.click(child("decodeButton"))
            compare(decodedSpy.count + errorSpy.count, 0)
        }

        function test_pasteIsCleaned_data() {
            return [
                { tag: "blanks and lower case", pasted: " 0ab cd\tef  12", text: "0ABCDEF12" },
                { tag: "a whole code", pasted: "", text: "" }
            ]
        }

        function test_pasteIsCleaned(data) {
            var code = validCode(1250, 13)
            var pasted = data.pasted !== "" ? data.pasted
                       : " " + code.substr(0, 6).toLowerCase() + " " + code.substr(6, 6) + "  " + code.substr(12).toLowerCase()
            var expected = data.text !== "" ? data.text : code
            var field = child("warrantyCodeField")
            pasteInto(field, pasted)
            compare(field.text, expected)
            if (data.text === "") {
                // The code's version puts the field under the version-0 expression, which
                // the whole code satisfies, so Decode runs.
                compare(judgingPattern(field), codePattern)
                layout.click(child("decodeButton"))
                compare(decodedSpy.count, 1)
                compare(page.state, "displayData")
            }
        }

        // Once a code was typed the field holds the version-0 expression, which refuses a
        // text with blanks; what is pasted is judged without them. What is still wrong
        // without the blanks stays refused.
        function test_pasteAfterTypedCode_data() {
            return [
                { tag: "Ctrl+V", way: "Ctrl+V" },
                { tag: "Shift+Insert", way: "Shift+Insert" },
                { tag: "menu", way: "menu" }
            ]
        }

        function test_pasteAfterTypedCode(data) {
            var code = validCode(1250, 13)
            var field = child("warrantyCodeField")
            typeInto(field, "0ab12")
            compare(field.text, "0AB12")
            verify(child("codeErrorText").visible)
            // I and O are no symbols of a code.
            tryVerify(function () { return clipboard.put(" i o") })
            pasteBy(data.way, field)
            compare(field.text, "0AB12")
            verify(child("codeErrorText").visible)
            // Two more symbols than a code has.
            tryVerify(function () { return clipboard.put(code.substr(4, 13).toLowerCase() + " 99") })
            pasteBy(data.way, field)
            compare(field.text, "0AB12")

            emptyField("Delete")
            tryVerify(function () { return clipboard.put(spaced(code)) })
            pasteBy(data.way, field)
            compare(field.text, code)
            compare(field.cursorPosition, 18)
            expectDecoded()
        }

        // A first character 7, typed and deleted, leaves the expression of other versions;
        // the emptied field takes a code as a field of a fresh start does.
        function test_pasteAfterStrayFirstCharacter_data() {
            return [
                { tag: "Backspace, Ctrl+V", erase: "Backspace", way: "Ctrl+V", typed: "" },
                { tag: "select all and Delete, menu", erase: "Delete", way: "menu", typed: "" },
                { tag: "Backspace, typed G", erase: "Backspace", way: "", typed: "G" }
            ]
        }

        function test_pasteAfterStrayFirstCharacter(data) {
            var code = validCode(1250, 13)
            var field = child("warrantyCodeField")
            typeInto(field, "7")
            verify(child("codeErrorText").visible)
            emptyField(data.erase)
            compare(AppContext.warrantyCode.regexExpr.source, "\\d[^0-9A-Za-z]$")
            verify(!child("codeErrorText").visible)
            if (data.typed !== "") {
                keyClick(data.typed)
                compare(field.text, data.typed)
                verify(field.acceptableInput)
                return
            }
            tryVerify(function () { return clipboard.put(spaced(code)) })
            pasteBy(data.way, field)
            compare(field.text, code)
            expectDecoded()
        }

        // A paste replaces the selection, chosen with the keys. One over the whole text fills
        // the field anew, as a paste into the emptied field does; one over a part is judged
        // with the rest, without blanks and in capitals, so one symbol too many is refused.
        function test_pasteOverSelection_data() {
            var code = validCode(1250, 13)
            var vin = code.substr(5, 5)
            return [
                { tag: "all of a short code", typed: "0AB12", from: 0, to: 5, pasted: spaced(code), part: false },
                { tag: "all of another code", typed: validCode(500, 0), from: 0, to: 18, pasted: spaced(code), part: false },
                { tag: "part of a code", typed: code.substr(0, 5) + "00000" + code.substr(10), from: 5, to: 10,
                  pasted: " " + vin.substr(0, 2).toLowerCase() + " " + vin.substr(2) + " ", part: true }
            ]
        }

        function selectByKeys(from, to) {
            keyClick(Qt.Key_Home)
            for (var i = 0; i < from; ++i)
                keyClick(Qt.Key_Right)
            for (var j = from; j < to; ++j)
                keyClick(Qt.Key_Right, Qt.ShiftModifier)
        }

        function test_pasteOverSelection(data) {
            var code = validCode(1250, 13)
            var field = child("warrantyCodeField")
            typeInto(field, data.typed)
            compare(field.text, data.typed)
            selectByKeys(data.from, data.to)
            compare(field.selectedText, data.typed.substring(data.from, data.to))
            tryVerify(function () { return clipboard.put(data.pasted) })
            pasteBy("Ctrl+V", field)
            compare(field.text, code)
            compare(field.cursorPosition, data.from + data.pasted.replace(/\s+/g, "").length)
            expectDecoded()
            if (!data.part)
                return

            layout.click(field)
            selectByKeys(5, 10)
            tryVerify(function () { return clipboard.put(code.substr(5, 5).toLowerCase() + " 1") })
            pasteBy("Ctrl+V", field)
            compare(field.text, code)
            verify(field.acceptableInput)
        }

        // The two codes of the cases below: C1 of 06/10/2024, AB123, 1250 g recovered and
        // 980 g charged, and another one.
        function code1() {
            return testEncoder.encode(240610, "AB123", 13, 1250, 980, AppContext.warrantyCode.defaultKey)
        }

        function code2() {
            return validCode(500, 0)
        }

        readonly property string codePattern: "([0-9ABCDEFGHJKLMNPRSTUVWXYabcdefghjklmnprstuvwxy]{18}\\s*|^$)"
        readonly property string otherPattern: "\\d[^0-9A-Za-z]$"

        // The expression that judges the field's text, told by what the field lets in after
        // the text's first character: a symbol and a sign (".*"), only a symbol (the version-0
        // expression) or only a sign (the expression of other versions).
        function judgingPattern(field) {
            var first = field.text.charAt(0)
            var symbol = field.letsIn(first + "A")
            var sign = field.letsIn(first + "!")
            return symbol && sign ? ".*" : symbol ? codePattern : sign ? otherPattern : "neither"
        }

        // Puts the value where the way pastes from and pastes it into the field: the clipboard
        // for the keys and the menu, the primary selection for a middle click at the text's end.
        function pasteValue(way, field, value) {
            if (way === "middle click") {
                selection.skipUnlessSupported()
                tryVerify(function () { return selection.put(value) })
                mouseClick(field, field.width - 5, field.height / 2, Qt.MiddleButton)
                verify(field.activeFocus)
                return
            }
            tryVerify(function () { return clipboard.put(value) })
            pasteBy(way, field)
        }

        // Steps as a user takes them: ["paste", text], ["type", text], ["key", key],
        // ["select", from, to] or ["selectAll"]; pastes go the given way.
        function runSteps(way, steps) {
            var field = child("warrantyCodeField")
            layout.click(field)
            verify(field.activeFocus)
            for (var i = 0; i < steps.length; ++i) {
                var step = steps[i]
                if (step[0] === "paste")
                    pasteValue(way, field, step[1])
                else if (step[0] === "type")
                    keys(step[1])
                else if (step[0] === "key")
                    keyClick(step[1])
                else if (step[0] === "select")
                    selectByKeys(step[1], step[2])
                else
                    keySequence(StandardKey.SelectAll)
            }
            return field
        }

        function keys(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i))
        }

        function dashed(code) {
            return code.match(/.{1,4}/g).join("-")
        }

        // A paste is judged as typing its text, without blanks and in capitals, would be: into
        // the empty field or over all of it by the expression that its first character
        // switches to, elsewhere by the field's own. A refused paste leaves the text and the
        // expression as they were; after a paste the field holds the expression that typing
        // the same text gives, and later edits are judged by it.
        function test_pasteJudgedAsTyped_data() {
            var c1 = code1()
            var c2 = code2()
            var cases = [
                { tag: "C1 and XY into the empty field", steps: [["paste", c1 + "XY"]], text: "",
                  pattern: ".*", red: false, decoded: "error" },
                { tag: "C1, a line break and C2", steps: [["paste", c1 + "\n" + c2]], text: "",
                  pattern: ".*", red: false, decoded: "error" },
                { tag: "the first 17 characters of C1", steps: [["paste", c1.substr(0, 17)]], text: c1.substr(0, 17),
                  pattern: codePattern, red: true, decoded: "nothing" },
                { tag: "I, O and Q", steps: [["paste", "0IOQ" + c1.substr(4)]], text: "",
                  pattern: ".*", red: false, decoded: "error" },
                { tag: "C1 in groups with dashes", steps: [["paste", dashed(c1)]], text: "",
                  pattern: ".*", red: false, decoded: "error" },
                { tag: "C1, then Z typed", steps: [["paste", c1], ["type", "Z"]], text: c1,
                  pattern: codePattern, red: false, decoded: "record" },
                { tag: "C1, then Backspace", steps: [["paste", c1], ["key", Qt.Key_Backspace]], text: c1.substr(0, 17),
                  pattern: codePattern, red: true, decoded: "nothing" },
                // A sign first puts the text under ".*", as typing it first does.
                { tag: "C1, then Home and !", steps: [["paste", c1], ["key", Qt.Key_Home], ["type", "!"]], text: "!" + c1,
                  pattern: ".*", red: false, decoded: "error" },
                { tag: "C1 at the end of a pasted C1", steps: [["paste", c1], ["key", Qt.Key_End], ["paste", c1]],
                  text: c1, pattern: codePattern, red: false, decoded: "record" },
                { tag: "C1 in groups and lower case", steps: [["paste", spaced(c1)]], text: c1,
                  pattern: codePattern, red: false, decoded: "record" },
                { tag: "the rest of C1 after a typed 0", steps: [["type", "0"], ["paste", spaced(c1).substr(1)]],
                  text: c1, pattern: codePattern, red: false, decoded: "record" },
                { tag: "C1 over all of C2", steps: [["paste", c2], ["selectAll"], ["paste", c1]], text: c1,
                  pattern: codePattern, red: false, decoded: "record" },
                { tag: "C1 over all of a typed X", steps: [["type", "X"], ["selectAll"], ["paste", c1]], text: c1,
                  pattern: codePattern, red: false, decoded: "record" },
                { tag: "C1 after a typed X", steps: [["type", "X"], ["paste", c1]], text: "X" + c1,
                  pattern: ".*", red: false, decoded: "error" },
                { tag: "another version and a sign", steps: [["paste", "7-"]], text: "7-",
                  pattern: otherPattern, red: false, decoded: "error" },
                { tag: "a digit over the first of another version's text",
                  steps: [["type", "7-"], ["select", 0, 1], ["paste", "5"]], text: "5-",
                  pattern: otherPattern, red: false, decoded: "error" },
                { tag: "another version and a symbol", steps: [["paste", "7A"]], text: "",
                  pattern: ".*", red: false, decoded: "error" },
                { tag: "another version, then a symbol typed", steps: [["paste", "7"], ["type", "A"]], text: "7",
                  pattern: otherPattern, red: true, decoded: "nothing" },
                { tag: "no hexadecimal digit first", steps: [["paste", "g" + c1]], text: "G" + c1,
                  pattern: ".*", red: false, decoded: "error" }
            ]
            var rows = []
            var ways = ["Ctrl+V", "Shift+Insert", "menu"]
            for (var i = 0; i < cases.length; ++i) {
                for (var w = 0; w < ways.length; ++w) {
                    var row = Object.assign({}, cases[i])
                    row.tag = cases[i].tag + ", " + ways[w]
                    row.way = ways[w]
                    rows.push(row)
                }
            }
            // A middle click pastes the primary selection at the place clicked.
            var middle = [
                { tag: "the rest of C1 after a typed 0, middle click",
                  steps: [["type", "0"], ["paste", spaced(c1).substr(1).toLowerCase()]], text: c1,
                  pattern: codePattern, red: false, decoded: "record" },
                { tag: "C1 and XY into the empty field, middle click", steps: [["paste", c1 + "XY"]], text: "",
                  pattern: ".*", red: false, decoded: "error" },
                { tag: "the first 17 characters of C1, middle click", steps: [["paste", c1.substr(0, 17)]],
                  text: c1.substr(0, 17), pattern: codePattern, red: true, decoded: "nothing" },
                { tag: "C1 at the end of a pasted C1, middle click", steps: [["paste", c1], ["paste", c1]],
                  text: c1, pattern: codePattern, red: false, decoded: "record" }
            ]
            for (var m = 0; m < middle.length; ++m) {
                middle[m].way = "middle click"
                rows.push(middle[m])
            }
            return rows
        }

        function test_pasteJudgedAsTyped(data) {
            var field = runSteps(data.way, data.steps)
            compare(field.text, data.text)
            compare(judgingPattern(field), data.pattern)
            compare(child("codeErrorText").visible, data.red)
            compare(field.acceptableInput, !data.red)
            layout.click(child("decodeButton"))
            compare(decodedSpy.count, data.decoded === "record" ? 1 : 0)
            compare(errorSpy.count, data.decoded === "error" ? 1 : 0)
            if (data.decoded === "record") {
                compare(page.state, "displayData")
                compare(findChild(child("decodedDataLayout"), "vinValue").text, "AB123")
            }
        }

        // Ctrl+Z after a paste brings back the text from before it, and the steps before the
        // paste can still be undone; a refused paste leaves the history as it was.
        function test_undoAfterPaste_data() {
            var c1 = code1()
            return [
                { tag: "the rest after a typed 0, Ctrl+V", way: "Ctrl+V",
                  steps: [["type", "0"], ["paste", c1.substr(1)]], text: c1, undone: ["0", ""] },
                { tag: "the rest after a typed 0, menu", way: "menu",
                  steps: [["type", "0"], ["paste", spaced(c1).substr(1)]], text: c1, undone: ["0", ""] },
                { tag: "the rest after a typed 0, middle click", way: "middle click",
                  steps: [["type", "0"], ["paste", spaced(c1).substr(1)]], text: c1, undone: ["0", ""] },
                { tag: "into the empty field", way: "Ctrl+V", steps: [["paste", spaced(c1)]], text: c1, undone: [""] },
                { tag: "over all of a typed text", way: "Shift+Insert",
                  steps: [["type", "0AB12"], ["selectAll"], ["paste", c1]], text: c1, undone: ["0AB12", ""] },
                { tag: "over a part of the text", way: "Ctrl+V",
                  steps: [["type", "0AB12"], ["key", Qt.Key_Left], ["key", Qt.Key_Left], ["paste", "c d"]],
                  text: "0ABCD12", undone: ["0AB12", ""] },
                { tag: "a refused paste", way: "Ctrl+V", steps: [["type", "0AB"], ["paste", c1]], text: "0AB", undone: [""] }
            ]
        }

        function test_undoAfterPaste(data) {
            var field = runSteps(data.way, data.steps)
            compare(field.text, data.text)
            for (var i = 0; i < data.undone.length; ++i) {
                keySequence(StandardKey.Undo)
                compare(field.text, data.undone[i])
            }
            // The emptied field takes any first character again.
            typeInto(field, "7")
            compare(field.text, "7")
            compare(judgingPattern(field), otherPattern)
        }

        // What typing leaves in the code field: the empty text and one character always;
        // after a 0 up to 17 more code symbols; after another version's digit one sign; after
        // anything else anything.
        readonly property var codeRules: ({
            typeable: function (text) {
                if (text.length <= 1)
                    return true
                var first = text.charAt(0)
                if (first === "0")
                    return /^0[0-9A-HJ-NPR-Y]{1,17}$/.test(text)
                if (/[0-9A-F]/.test(first))
                    return /^\d[^0-9A-Za-z]$/.test(text)
                return true
            },
            acceptable: function (text) {
                var first = text.charAt(0)
                if (text === "")
                    return true
                if (first === "0")
                    return /^0[0-9A-HJ-NPR-Y]{17}$/.test(text)
                if (/[0-9A-F]/.test(first))
                    return /^\d[^0-9A-Za-z]$/.test(text)
                return true
            }
        })

        function startEditRun() {
            editRun.field = child("warrantyCodeField")
            editRun.errorMark = child("codeErrorText")
            editRun.rules = codeRules
        }

        // Sequences of edits through keys and the mouse, each step checked against what
        // typing reaches and, where given, the text and the selection it leaves. A paste
        // goes over the selection shown, also right after Ctrl+Z; Ctrl+Z and redo bring
        // back only texts the field held, judged by their own first character; a lower-case
        // letter typed inside the text stays where it was typed, undone by one Ctrl+Z.
        function test_editSequences_data() {
            var c = code1()
            var cases = [
                { tag: "a paste over XYZ selected again by Ctrl+Z", ways: 3, decoded: "record", steps: [
                    ["type", "xyz", null, "XYZ"], ["selectAll", null, null, "XYZ", "XYZ"], ["key", Qt.Key_Delete, null, ""],
                    ["undo", null, null, "XYZ", "XYZ"], ["paste", c, "WAY", c]] },
                { tag: "a paste over AB selected again by Ctrl+Z", ways: 3, decoded: "error", steps: [
                    ["type", "XYZAB"], ["shift", Qt.Key_Left], ["shift", Qt.Key_Left, null, "XYZAB", "AB"],
                    ["type", "1234", null, "XYZ1234"], ["undo", null, null, "XYZAB", "AB"], ["paste", "q", "WAY", "XYZQ"]] },
                { tag: "Ctrl+Z after a paste into the field emptied by Delete", ways: 4, decoded: "record", steps: [
                    ["type", "xy!"], ["selectAll"], ["key", Qt.Key_Delete, null, ""], ["paste", c, "WAY", c],
                    ["undo", null, null, ""], ["undo", null, null, "XY!", "XY!"], ["redo", null, null, ""],
                    ["redo", null, null, c], ["type", "ioq", null, c]] },
                { tag: "Ctrl+Z of a 0 typed over two signs", ways: 0, decoded: "error", steps: [
                    ["type", "!!"], ["selectAll"], ["type", "0", null, "0"], ["undo", null, null, "!!", "!!"],
                    ["key", Qt.Key_End], ["type", "ioq", null, "!!IOQ"]] },
                { tag: "Ctrl+Z of a Backspace after a pasted code", ways: 4, decoded: "record", steps: [
                    ["paste", c, "WAY", c], ["key", Qt.Key_Backspace, null, c.substr(0, 17)], ["undo", null, null, c],
                    ["undo", null, null, ""], ["redo", null, null, c]] },
                { tag: "lower case typed inside the text", ways: 0, decoded: "error", steps: [
                    ["type", "0abc", null, "0ABC"], ["key", Qt.Key_Home], ["key", Qt.Key_Right], ["type", "d", null, "0DABC"],
                    ["type", "e", null, "0DEABC"], ["undo", null, null, "0ABC"], ["undo", null, null, ""]] },
                { tag: "a blank typed over a selection", ways: 0, decoded: "nothing", steps: [
                    ["type", "0ab"], ["shift", Qt.Key_Left, null, "0AB", "B"], ["type", " ", null, "0AB", "B"]] },
                { tag: "a sign and a symbol typed inside a code", ways: 0, decoded: "nothing", steps: [
                    ["type", "0p"], ["key", Qt.Key_Home], ["key", Qt.Key_Right], ["type", "i", null, "0P"],
                    ["type", "-", null, "0P"], ["type", "7", null, "07P"]] }
            ]
            return editRun.rows(cases)
        }

        function test_editSequences(data) {
            startEditRun()
            editRun.runSteps(data.steps, data.tag)
            layout.click(child("decodeButton"))
            compare(decodedSpy.count, data.decoded === "record" ? 1 : 0)
            compare(errorSpy.count, data.decoded === "error" ? 1 : 0)
        }

        // Random sequences of ordinary edits, each checked step by step and typed again in
        // capitals, which must leave the same texts, cursors and selections.
        function test_randomEdits() {
            startEditRun()
            var c = code1()
            var typed = ["0", "0", "0", "1", "7", "a", "b", "d", "x", "y", "p", "I", "O", "!", "-", " ", "5", "e"]
            var pasted = [c, spaced(c), c.toLowerCase(), code2(), "xyz", "0ab", " 7- ", "IOQ", c + "XY", "a b\nc"]
            editRun.runRandom(20261216, editRuns > 0 ? editRuns : 100, 8, typed, pasted)
        }

        function test_decodeNeedsAcceptableFields_data() {
            return [
                { tag: "empty key", code: "valid", key: "", keyError: true, codeError: false },
                { tag: "blank key is trimmed to empty", code: "valid", key: "   ", keyError: true, codeError: false },
                { tag: "code too short", code: "0ABC", key: "valid", keyError: false, codeError: true }
            ]
        }

        function test_decodeNeedsAcceptableFields(data) {
            var codeField = child("warrantyCodeField")
            var keyField = child("keyCodeField")
            codeField.text = data.code === "valid" ? validCode(1250, 13) : ""
            if (data.code !== "valid")
                typeInto(codeField, data.code)
            keyField.text = data.key === "valid" ? AppContext.warrantyCode.defaultKey : data.key
            compare(keyField.text, data.key.trim() === "" ? "" : AppContext.warrantyCode.defaultKey)
            compare(child("keyErrorText").visible, data.keyError)
            compare(child("codeErrorText").visible, data.codeError)
            layout.click(child("decodeButton"))
            compare(decodedSpy.count + errorSpy.count, 0)
            compare(page.state, "")
        }

        function test_recordFadesInAndEditingHidesIt() {
            var display = child("decodedDataLayout")
            verify(!display.visible)
            decode(validCode(1250, 13))
            compare(decodedSpy.count, 1)
            compare(page.state, "displayData")
            verify(display.visible)
            verify(display.opacity < 1)
            // A fade of one second; how long it takes on the clock depends on the frames the
            // machine draws.
            compare(child("animDecodedDataLayout").duration, 1000)
            tryCompare(display, "opacity", 1, 10000)
            compare(page.decodedData, decodedSpy.signalArguments[0][0])
            compare(findChild(display, "versionValue").text, "0")
            compare(findChild(display, "dateValue").text, "06/10/2024")
            compare(findChild(display, "vinValue").text, "4B7KX")
            compare(findChild(display, "recoveredValue").text, "1250 g")
            compare(findChild(display, "chargedValue").text, "1180 g")
            verify(findChild(display, "chargeChip").visible)
            verify(findChild(display, "recoveryChip").visible)
            verify(!findChild(display, "vacuumChip").visible)
            verify(!findChild(display, "noServiceChip").visible)
            verify(findChild(display, "r1234yfChip").visible)
            verify(!findChild(display, "r134aChip").visible)

            // Editing either field hides the record; the next one fades in again.
            typeInto(child("keyCodeField"), "X")
            compare(page.state, "")
            verify(!display.visible)
            child("resetKeyButton").clicked()
            decode(validCode(500, 0))
            verify(display.visible)
            verify(display.opacity < 1)
            tryCompare(display, "opacity", 1, 10000)
            verify(findChild(display, "noServiceChip").visible)
            verify(findChild(display, "r134aChip").visible)
            // A nineteenth symbol is refused; a Backspace is an edit.
            layout.click(child("warrantyCodeField"))
            keyClick(Qt.Key_Backspace)
            verify(!display.visible)
        }

        function test_decodeErrorText() {
            var code = validCode(1250, 13)
            // The check character lets about one wrong key in 32 through; try a few.
            for (var k = 0; k < 8 && errorSpy.count === 0; ++k) {
                child("keyCodeField").text = "NOT_THE_KEY" + k
                decode(code)
            }
            compare(errorSpy.count, 1)
            compare(page.state, "decodeError")
            verify(child("decodeTextError").visible)
            verify(!child("decodedDataLayout").visible)
            child("resetKeyButton").clicked()
            compare(page.state, "")
            verify(!child("decodeTextError").visible)
        }

        function test_keyField() {
            var keyField = child("keyCodeField")
            compare(keyField.text, AppContext.warrantyCode.defaultKey)
            compare(keyField.echoMode, TextInput.Password)
            // Every edit is trimmed and stored at once.
            keyField.text = ""
            typeInto(keyField, " AB ")
            compare(keyField.text, "AB")
            compare(AppContext.warrantyCode.lastUsedKey, "AB")
            keyField.text = ""
            pasteInto(keyField, "  MY KEY  ")
            compare(keyField.text, "MY KEY")
            compare(AppContext.warrantyCode.lastUsedKey, "MY KEY")
            layout.click(child("resetKeyButton"))
            compare(keyField.text, AppContext.warrantyCode.defaultKey)
            compare(AppContext.warrantyCode.lastUsedKey, AppContext.warrantyCode.defaultKey)
        }

        function test_copyAll() {
            decode(validCode(1250, 13))
            var display = child("decodedDataLayout")
            tryCompare(display, "opacity", 1, 10000)
            clipboard.put("something else")
            // No value reaches beyond the record's width at the window's smallest size.
            var kids = findChild(display, "dataGrid").children
            for (var i = 0; i < kids.length; ++i)
                verify(kids[i].x + kids[i].width <= display.width, kids[i].objectName)
            // Beside the values, where only the record's own menu answers.
            var area = findChild(display, "copyAllArea")
            mouseClick(area, 5, 5, Qt.RightButton)
            var menu = findChild(display, "copyAllMenu")
            tryCompare(menu, "opened", true)
            compare(menu.count, 1)
            compare(menu.itemAt(0).text, "Copy All")
            mouseClick(menu.itemAt(0))
            tryCompare(menu, "visible", false)
            compare(clipboard.read(), "Code Version: 0\nDate: 06/10/2024\nRecovered Refrigerant: 1250 g\n"
                                      + "Charged Refrigerant: 1180 g\nVIN (Last 5): 4B7KX\n"
                                      + "Service Type: Charge,Recovery\nRefrigerant Type: R-1234yf")
        }

        function test_unitButtonConvertsTheAmounts() {
            setUnit("kg")
            decode(validCode(1250, 13))
            var recovered = findChild(child("decodedDataLayout"), "recoveredValue")
            compare(recovered.text, "1.25 kg")
            layout.click(findChild(bottomBar, "conversionBtn"))
            compare(recovered.text, "44 oz")
            compare(page.state, "displayData")
            compare(decodedSpy.count, 1)
        }
    }
}
