import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.12
import AppTools 1.0
import "qrc:/Theme"
import "../../qml/shell"

// The comparison page with the context's real runner, the comparison program of the build
// and SQLite files made by the test. The page is opened on a page stack as the tool grid
// opens it; the file dialog's choice is handed to the page as its accepted handler does.
Item {
    id: root
    width: 900
    height: 700

    readonly property string pageUrl: "qrc:/Pages/DatabaseCompare.qml"
    readonly property QtObject runner: AppContext.dbCompare

    StackView {
        id: stack
        anchors.fill: parent
    }

    LayoutWait {
        id: layout
        test: testCase
    }

    TestCase {
        id: testCase
        name: "DatabaseComparePage"
        when: windowShown

        property var page: null

        function child(name) {
            var item = findChild(page, name)
            if (!item)
                throw new Error("no child " + name)
            return item
        }

        function localPath(url) {
            return decodeURIComponent(String(url).replace(/^file:\/\//, ""))
        }

        function setPaths(db1, db2, out) {
            root.runner.db1Path = db1
            root.runner.db2Path = db2
            root.runner.outPath = out
        }

        // The page's stage area: text, its colour and the progress bar.
        function verifyStage(text, color, value, indeterminate) {
            var stateText = child("processStateText")
            var bar = child("progressBar")
            compare(stateText.text, text)
            verify(Qt.colorEqual(stateText.color, color), "colour " + stateText.color + ", not " + color)
            compare(bar.value, value)
            compare(bar.indeterminate, indeterminate)
        }

        function init() {
            page = stack.push(root.pageUrl, { titleStr: "AC Database compare" }, StackView.Immediate)
            verify(page, "the page did not load")
        }

        function cleanup() {
            child("fileDialog").close()
            stack.clear()
            page = null
        }

        function test_compareNeedsThreePaths_data() {
            return [
                { tag: "three paths", empty: "" },
                { tag: "no first database", empty: "db1Path" },
                { tag: "no second database", empty: "db2Path" },
                { tag: "no report path", empty: "outPath" }
            ]
        }

        function test_compareNeedsThreePaths(data) {
            setPaths(compareFiles.fileUrl("a.db"), compareFiles.fileUrl("b.db"), compareFiles.fileUrl("r.xlsx"))
            if (data.empty !== "")
                root.runner[data.empty] = ""
            compare(child("compareButton").enabled, data.empty === "")
            var fields = { db1Path: "db1PathField", db2Path: "db2PathField", outPath: "outPathField" }
            for (var property in fields) {
                var shown = child(fields[property]).textField
                if (property === data.empty) {
                    compare(shown.text, "No path set")
                    verify(Qt.colorEqual(shown.color, "red"))
                } else {
                    compare(shown.text, root.runner[property])
                }
            }
            compare(page.state, "")
            verifyStage("", Theme.areaColor, 0, false)
        }

        function test_dialogPerField_data() {
            return [
                { tag: "first database", field: "db1Path", fieldName: "db1PathField", state: "selectDB1Path",
                  existing: true, filters: ["SQLite files (*.db)"], chosen: "first.db" },
                { tag: "second database", field: "db2Path", fieldName: "db2PathField", state: "selectDB2Path",
                  existing: true, filters: ["SQLite files (*.db)"], chosen: "second.db" },
                { tag: "report", field: "outPath", fieldName: "outPathField", state: "selectOutPath",
                  existing: false, filters: ["Excel files (*.xlsx)"], chosen: "new report.xlsx" },
                // A folder name that a joined "file://" text would cut at "#" or "?".
                { tag: "first database, folder holding # and ?", field: "db1Path", fieldName: "db1PathField",
                  state: "selectDB1Path", existing: true, filters: ["SQLite files (*.db)"], chosen: "first.db",
                  folder: "run #2?%41" }
            ]
        }

        function test_dialogPerField(data) {
            setPaths(compareFiles.fileUrl("a.db"), compareFiles.fileUrl("b.db"), compareFiles.fileUrl("r.xlsx"))
            var stored = root.runner[data.field]
            var folder = stored.substring(0, stored.lastIndexOf("/"))
            var dialog = child("fileDialog")
            var field = child(data.fieldName)

            layout.click(field.buttonField)
            compare(page.state, data.state)
            compare(dialog.visible, true)
            compare(dialog.selectExisting, data.existing)
            compare(dialog.nameFilters.length, 1)
            compare(dialog.nameFilters[0], data.filters[0])
            compare(localPath(dialog.folder), folder)

            // The choice goes to the runner as a URL and comes back as the field's local path.
            var chosenFolder = data.folder !== undefined ? data.folder : "chosen"
            var chosenUrl = compareFiles.fileUrl(chosenFolder + "/" + data.chosen)
            page.pathChosen(dialog.field, chosenUrl)
            dialog.close()
            compare(root.runner[data.field], localPath(chosenUrl))
            compare(field.textField.text, localPath(chosenUrl))
            compare(page.state, data.state)

            // The next time the dialog opens where the chosen file is.
            layout.click(field.buttonField)
            compare(String(dialog.folder), compareFiles.fileUrl(chosenFolder))
            compare(dialog.urlToPath(dialog.folder), compareFiles.localPath(chosenFolder))
        }

        function test_stagesOfARun_data() {
            return [
                { tag: "report written", second: "changed.db", end: "finished",
                  text: "Report successfully generated", color: "green", report: true },
                { tag: "program fails: missing database", second: "missing.db", end: "error",
                  text: "Process error", color: "red", report: false }
            ]
        }

        function test_stagesOfARun(data) {
            var report = compareFiles.fileUrl("stage report.xlsx")
            compareFiles.remove(localPath(report))
            var second = data.second === "missing.db" ? compareFiles.fileUrl("missing.db")
                                                      : compareFiles.makeDatabase(data.second, 1.30)
            setPaths(compareFiles.makeDatabase("a.db", 1.25), second, report)

            layout.click(child("compareButton"))
            compare(page.state, "processing")
            verifyStage("Comparing databases", Theme.areaColor, 0, true)
            compare(child("compareButton").enabled, true)

            tryCompare(page, "state", data.end, 30000)
            verifyStage(data.text, data.color, 1, false)
            compare(compareFiles.exists(localPath(report)), data.report)
        }

        // A report path that is the comparison program itself, however spelt, is refused
        // before the run: "Process error" at once, the program untouched, and a comparison
        // with a proper report path runs afterwards.
        function test_reportOverTheProgram_data() {
            return [
                { tag: "own path", spelling: "own path" },
                { tag: "relative path", spelling: "relative path" },
                { tag: "through ..", spelling: "through .." },
                { tag: "symbolic link", spelling: "symbolic link" },
                { tag: "hard link", spelling: "hard link" }
            ]
        }

        function test_reportOverTheProgram(data) {
            var program = compareFiles.programPath()
            var before = compareFiles.digest(program)
            verify(before !== "<missing>")
            var spelt = compareFiles.programSpelling(data.spelling)
            verify(spelt !== "", "no " + data.spelling)
            setPaths(compareFiles.makeDatabase("a.db", 1.25), compareFiles.makeDatabase("b.db", 1.30), spelt)

            layout.click(child("compareButton"))
            compare(page.state, "error")
            verifyStage("Process error", "red", 1, false)
            wait(100) // nothing may follow
            compare(page.state, "error")
            compare(compareFiles.digest(program), before)
            compareFiles.dropSpelling()

            var report = compareFiles.fileUrl("after refusal.xlsx")
            compareFiles.remove(localPath(report))
            root.runner.outPath = report
            layout.click(child("compareButton"))
            tryCompare(page, "state", "finished", 30000)
            verify(compareFiles.exists(localPath(report)))
            compare(compareFiles.digest(program), before)
        }

        // Choosing a file during a run shows the base stage; the run's end still shows.
        function test_dialogDuringARun() {
            var report = compareFiles.fileUrl("during.xlsx")
            setPaths(compareFiles.makeDatabase("a.db", 1.25), compareFiles.makeDatabase("b.db", 1.25), report)
            layout.click(child("compareButton"))
            compare(page.state, "processing")
            page.choosePath("db2Path")
            compare(page.state, "selectDB2Path")
            verifyStage("", Theme.areaColor, 0, false)
            tryCompare(page, "state", "finished", 30000)
            // The dialog still serves the field it was opened for.
            var chosenUrl = compareFiles.fileUrl("late.db")
            page.pathChosen(child("fileDialog").field, chosenUrl)
            compare(root.runner.db2Path, localPath(chosenUrl))
        }

        // A second Compare during a run replaces it; the page ends on the second run's end.
        function test_compareTwice() {
            var report = compareFiles.fileUrl("twice.xlsx")
            compareFiles.remove(localPath(report))
            setPaths(compareFiles.makeDatabase("a.db", 1.25), compareFiles.makeDatabase("c.db", 2.5), report)
            var button = child("compareButton")
            layout.click(button)
            layout.click(button)
            compare(page.state, "processing")
            tryCompare(page, "state", "finished", 30000)
            wait(100)
            compare(page.state, "finished")
            verify(compareFiles.exists(localPath(report)))
        }
    }
}
