import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Dialogs 1.3
import QtTest 1.12
import AppTools 1.0
import "qrc:/Theme"
import "../../qml/shell"

// The report processor page with the real controller, counter, database and report files.
// The page is opened on a page stack as the tool grid opens it; dialogs are answered by
// calling their accepted handlers or clicking their buttons in code.
Item {
    id: root
    width: 900
    height: 700

    readonly property string pageUrl: "qrc:/Pages/ReportProcesser.qml"
    readonly property string title: "W358 Reports Processor"
    readonly property QtObject proc: AppContext.reportsProc
    readonly property QtObject counter: AppContext.reportsCounter

    StackView {
        id: stack
        anchors.fill: parent
    }

    LayoutWait {
        id: layout
        test: testCase
    }

    SignalSpy {
        id: deleteFinishedSpy
        target: AppContext.reportsProc
        signalName: "deleteAllDataFinished"
    }

    SignalSpy {
        id: exportFinishedSpy
        target: AppContext.reportsProc
        signalName: "exportFinished"
    }

    // Helpers shared by the test cases.
    QtObject {
        id: helper

        function openPage() {
            var page = stack.push(root.pageUrl, { titleStr: root.title }, StackView.Immediate)
            if (!page)
                throw new Error("the page did not load")
            return page
        }

        function closePage() {
            stack.pop(StackView.Immediate)
        }

        function child(page, name) {
            var item = testCase.findChild(page, name)
            if (!item)
                throw new Error("no child " + name)
            return item
        }

        // Clicks a page button once the layouts have placed it: a button that has just been
        // shown is at its old place until its row and the rows around it are polished.
        function click(page, name) {
            layout.click(child(page, name))
        }

        function localPath(url) {
            return decodeURIComponent(String(url).replace(/^file:\/\//, ""))
        }

        function counterMarkup(label, value, color) {
            return label + "<font color=\"" + color + "\">" + value + "</font>"
        }

        function runToEnd(page) {
            testCase.tryCompare(page, "state", "processFinished", 120000)
        }

        function emptyDatabase() {
            deleteFinishedSpy.clear()
            root.proc.requestDeleteAllData()
            deleteFinishedSpy.wait(30000)
            testCase.tryCompare(root.proc, "totReports", 0, 10000)
        }

        // The four buttons that the page states switch together.
        function busyButtonsEnabled(page) {
            var names = ["updateButton", "deleteButton", "kpiExportButton", "allExportButton"]
            var enabled = names.map(function (name) { return child(page, name).enabled })
            return enabled.every(function (e) { return e === enabled[0] }) ? enabled[0] : "mixed"
        }
    }

    TestCase {
        id: firstUse
        name: "FirstUse"
        when: windowShown

        function cleanup() {
            stack.clear()
        }

        // Runs on the fresh controller of the test process, before any other case.
        function test_noFolderThenFirstFolder() {
            compare(root.proc.processState, CReportProc.PROC_NOTSTARTED)
            compare(root.proc.reportsPath, "")
            var page = helper.openPage()
            compare(page.state, "")
            compare(helper.busyButtonsEnabled(page), false)
            compare(helper.child(page, "periodExportButton").enabled, false)
            for (var name of ["pauseButton", "resumeButton", "stopButton"])
                compare(helper.child(page, name).visible, false, name)
            compare(helper.child(page, "statusText").text, "")
            compare(helper.child(page, "progressBar").value, 0)
            compare(helper.child(page, "folderField").text, "")

            var folder = corpus.makeFolder(1, 0)
            page.reportFolderAccepted(folder)
            compare(helper.child(page, "folderChangeDialog").visible, false)
            compare(root.proc.reportsPath, helper.localPath(folder))
            compare(helper.child(page, "folderField").text, helper.localPath(folder))
            compare(helper.busyButtonsEnabled(page), true)
        }
    }

    TestCase {
        id: testCase
        name: "ReportPage"
        when: windowShown && firstUse.completed

        property var page: null

        function init() {
            page = helper.openPage()
        }

        function cleanup() {
            stack.clear()
            page = null
            runGate.releaseWrites()
            runGate.releaseCollection()
            runGate.releaseFile()
            // A run that a failed case left paused behind another state is stopped as well;
            // the pool would wait for it at the end.
            root.proc.cancelProcessing()
            // Every case leaves the controller idle for the next one.
            var busy = [CReportProc.PROC_PROCESSING, CReportProc.PROC_GLOBBING, CReportProc.PROC_SUSPENDED,
                        CReportProc.PROC_CANCELLED, CReportProc.PROC_EXP_START, CReportProc.PROC_EXPCSV_START,
                        CReportProc.PROC_DEL_ALL_START]
            if (busy.indexOf(root.proc.processState) >= 0) {
                root.proc.cancelProcessing()
                tryCompare(root.proc, "processState", CReportProc.PROC_FINISHED, 120000)
            }
            runGate.dropFileHold()
        }

        function test_folderChange_data() {
            return [
                { tag: "same folder: nothing asked", same: true, asks: false, answer: null, keepsOld: true },
                { tag: "other folder, Yes", same: false, asks: true, answer: StandardButton.Yes, keepsOld: false },
                { tag: "other folder, No", same: false, asks: true, answer: StandardButton.No, keepsOld: true }
            ]
        }

        function test_folderChange(data) {
            var oldFolder = corpus.makeFolder(1, 0)
            var newFolder = corpus.makeFolder(1, 0)
            root.proc.reportsPath = oldFolder
            var dialog = helper.child(page, "folderChangeDialog")

            page.reportFolderAccepted(data.same ? oldFolder : newFolder)
            compare(dialog.visible, data.asks)
            if (data.asks) {
                compare(dialog.title, "Report folder change")
                compare(dialog.text, "Are you sure you want to change the report folder path?")
                dialog.click(data.answer)
                compare(dialog.visible, false)
            }
            var expected = helper.localPath(data.keepsOld ? oldFolder : newFolder)
            compare(root.proc.reportsPath, expected)
            compare(helper.child(page, "folderField").text, expected)
        }

        // The counters of two runs over one folder: all new, then unchanged and one
        // changed; the broken files fail (and are new again) in both.
        function test_updateDatabase() {
            helper.emptyDatabase()
            var folder = corpus.makeFolder(20, 2)
            root.proc.reportsPath = folder
            var update = helper.child(page, "updateButton")

            layout.click(update)
            compare(update.enabled, false)
            helper.runToEnd(page)
            compare(helper.child(page, "statusText").text, "Finished processing")
            compare(helper.child(page, "progressBar").value, 1)
            var accent = String(Theme.areaColor)
            compare(helper.child(page, "foundFilesText").text, helper.counterMarkup("Found Files: ", 22, accent))
            compare(helper.child(page, "newFilesText").text, helper.counterMarkup("New Files: ", 22, accent))
            compare(helper.child(page, "changedFilesText").text, helper.counterMarkup("Changed Files: ", 0, accent))
            compare(helper.child(page, "unchangedFilesText").text, helper.counterMarkup("Unchanged Files: ", 0, accent))
            compare(helper.child(page, "errorFilesText").text, helper.counterMarkup("Error Files: ", 2, "red"))
            // Five results per report; the broken files leave nothing behind.
            tryCompare(helper.child(page, "totReportsText"), "text", helper.counterMarkup("Total Reports: ", 20, accent))
            tryCompare(helper.child(page, "totTestsText"), "text", helper.counterMarkup("Total Tests: ", 100, accent))

            verify(corpus.changeReport(folder, 0))
            layout.click(update)
            helper.runToEnd(page)
            compare([counter.foundFiles, counter.newFiles, counter.changedFiles, counter.unchangedFiles,
                     counter.skippedFiles], [22, 2, 1, 19, 2])
            tryCompare(root.proc, "totReports", 20)
        }

        function startLongRun() {
            root.proc.reportsPath = corpus.makeFolder(1500, 0)
            helper.click(page, "updateButton")
            tryCompare(helper.child(page, "pauseButton"), "visible", true, 30000)
            compare(page.state, "processProcessing")
        }

        function test_pauseResume() {
            startLongRun()
            helper.click(page, "pauseButton")
            compare(page.state, "processSuspended")
            compare(helper.child(page, "statusText").text, "Processing suspended")
            compare(helper.child(page, "pauseButton").visible, false)
            compare(helper.child(page, "resumeButton").visible, true)
            compare(helper.child(page, "stopButton").visible, true)
            compare(helper.busyButtonsEnabled(page), false)
            compare(helper.child(page, "progressBar").value, root.proc.progressValue)

            // Files running at the pause finish; no further one starts.
            tryVerify(function () { return threadPool.activeThreadCount() === 0 }, 60000,
                      "files still in progress after the pause")
            wait(0) // the counts of the last files land
            var done = counter.newFiles
            wait(500)
            compare(counter.newFiles, done)
            verify(done < 1500, "the run ended before the pause; make the corpus larger")

            helper.click(page, "resumeButton")
            compare(page.state, "processProcessing")
            compare(helper.child(page, "statusText").text, "Processing reports")
            compare(helper.child(page, "resumeButton").visible, false)
            compare(helper.child(page, "pauseButton").visible, true)
            helper.runToEnd(page)
            compare(counter.newFiles, 1500)
            compare(counter.skippedFiles, 0)
            compare(helper.child(page, "statusText").text, "Finished processing")
        }

        function test_stop() {
            var statuses = []
            var status = helper.child(page, "statusText")
            var record = function () { statuses.push(status.text) }
            status.textChanged.connect(record)
            startLongRun()

            helper.click(page, "stopButton")
            helper.runToEnd(page)
            status.textChanged.disconnect(record)
            verify(statuses.indexOf("Processing cancelled") >= 0, statuses.join(", "))
            compare(statuses[statuses.length - 1], "Finished processing")
            verify(counter.newFiles < 1500, "files not yet started were processed after STOP")
            compare(helper.child(page, "stopButton").visible, false)
            compare(helper.busyButtonsEnabled(page), true)
        }

        function test_deleteConfirmation_data() {
            return [
                { tag: "No keeps the data", answer: StandardButton.No, reports: 5 },
                { tag: "Yes deletes all", answer: StandardButton.Yes, reports: 0 }
            ]
        }

        function test_deleteConfirmation(data) {
            root.proc.reportsPath = corpus.makeFolder(5, 0)
            helper.click(page, "updateButton")
            helper.runToEnd(page)
            tryCompare(root.proc, "totReports", 5)
            var status = helper.child(page, "statusText")
            var dialog = helper.child(page, "deleteDialog")

            deleteFinishedSpy.clear()
            helper.click(page, "deleteButton")
            compare(dialog.visible, true)
            compare(dialog.title, "Delete data")
            compare(dialog.text, "Are you sure you want to delete all the data store in the databas? This operation cannot be reverted")
            dialog.click(data.answer)
            compare(dialog.visible, false)
            if (data.answer === StandardButton.Yes) {
                deleteFinishedSpy.wait(30000)
                compare(page.state, "processFinished")
                compare(status.text, "Finished deleting data")
            } else {
                wait(300)
                compare(deleteFinishedSpy.count, 0)
                compare(status.text, "Finished processing")
            }
            tryCompare(helper.child(page, "totReportsText"), "text",
                       helper.counterMarkup("Total Reports: ", data.reports, String(Theme.areaColor)))
        }

        function test_periodButton_data() {
            var day = new Date(2024, 5, 1)
            var invalid = new Date(NaN)
            return [
                { tag: "no dates", from: invalid, to: invalid, enabled: false },
                { tag: "only from", from: day, to: invalid, enabled: false },
                { tag: "only to", from: invalid, to: day, enabled: false },
                { tag: "both", from: day, to: day, enabled: true }
            ]
        }

        function test_periodButton(data) {
            root.proc.expFromDate = data.from
            root.proc.expToDate = data.to
            compare(helper.child(page, "periodExportButton").enabled, data.enabled)
        }

        // The pickers write the chosen dates back to the controller; the period button
        // then stays usable while other work runs.
        function test_periodPickedWhileBusy() {
            root.proc.expFromDate = new Date(NaN)
            root.proc.expToDate = new Date(NaN)
            var choices = [["fromDatePicker", new Date(2024, 5, 1), "expFromDate"],
                           ["toDatePicker", new Date(2024, 5, 10), "expToDate"]]
            for (var choice of choices) {
                var picker = helper.child(page, choice[0])
                layout.click(helper.child(picker, "dateBox"))
                tryCompare(helper.child(picker, "calendarTip"), "visible", true)
                helper.child(picker, "calendar").selectedDate = choice[1]
                layout.click(helper.child(picker, "selectButton"))
                compare(root.proc[choice[2]].toDateString(), choice[1].toDateString())
            }
            compare(helper.child(page, "fromDatePicker").date.toDateString(), new Date(2024, 5, 1).toDateString())
            var period = helper.child(page, "periodExportButton")
            compare(period.enabled, true)

            root.proc.reportsPath = corpus.makeFolder(50, 0)
            root.proc.startProcessing()
            compare(page.state, "processIndeterminate")
            compare(period.enabled, true)
            helper.runToEnd(page)
        }

        function test_exports_data() {
            var today = Qt.formatDate(new Date(), "yyMMdd")
            var kpiFiles = [today + "_kpi_firstpass_rate.csv", today + "_kpi_reports_count.csv",
                            today + "_kpi_testitem_failure_count.csv"].sort()
            return [
                { tag: "all", button: "allExportButton", dialog: "allExportDialog", accept: "exportAllAccepted",
                  fileName: "all.csv", files: ["all.csv"], remembered: "lastExpAllFolder",
                  status: "Exported to csv" },
                { tag: "KPIs", button: "kpiExportButton", dialog: "kpiExportDialog", accept: "kpiExportAccepted",
                  fileName: "", files: kpiFiles, remembered: "lastExpKPIFolder", status: "Exported to csv" },
                { tag: "KPIs for period", button: "periodExportButton", dialog: "kpiRangeExportDialog",
                  accept: "kpiRangeExportAccepted", fileName: "", files: kpiFiles,
                  remembered: "lastExpKPIRangeFolder", status: "Exported" }
            ]
        }

        function test_exports(data) {
            root.proc.reportsPath = corpus.makeFolder(3, 0)
            root.proc.expFromDate = new Date(2023, 0, 1)
            root.proc.expToDate = new Date(2025, 0, 1)
            var others = ["lastExpAllFolder", "lastExpKPIFolder", "lastExpKPIRangeFolder"].filter(
                        function (name) { return name !== data.remembered })
            var othersBefore = others.map(function (name) { return root.proc[name] })
            var button = helper.child(page, data.button)
            var dialog = helper.child(page, data.dialog)

            layout.click(button)
            compare(dialog.visible, true)
            dialog.close()

            var folder = corpus.makeEmptyFolder()
            var target = data.fileName === "" ? folder : folder + "/" + data.fileName
            exportFinishedSpy.clear()
            page[data.accept](target)
            exportFinishedSpy.wait(30000)
            compare(page.state, "processFinished")
            compare(helper.child(page, "statusText").text, data.status)
            compare(corpus.fileNames(folder), data.files)
            compare(root.proc[data.remembered], helper.localPath(target))
            compare(others.map(function (name) { return root.proc[name] }), othersBefore)

            // The next dialog starts in the folder this export went to.
            layout.click(button)
            compare(helper.localPath(dialog.folder), helper.localPath(folder))
            dialog.close()
        }

        // Each dialog opens in the folder last used for it: the folder itself, and for the
        // full export, which keeps the chosen file, the folder that holds that file (or the
        // folder itself while no file has been chosen). Names that a URL would otherwise
        // cut at "#" or read "%41" in stay whole.
        function test_dialogStartFolder_data() {
            var odd = "a#b%41 c"
            return [
                { tag: "report folder", dialog: "reportFolderDialog", folderName: odd, set: "reportsPath" },
                { tag: "all: the folder of the exported file", dialog: "allExportDialog", folderName: "exports",
                  fileName: "all.csv", accept: "exportAllAccepted" },
                { tag: "all: # and % in the folder and the file", dialog: "allExportDialog", folderName: odd,
                  fileName: "x#y%41 z.csv", accept: "exportAllAccepted" },
                { tag: "all: a folder while no file was chosen", dialog: "allExportDialog", folderName: odd,
                  set: CReportProc.EXPORT_ALL_FOLDER },
                { tag: "KPIs", dialog: "kpiExportDialog", folderName: odd, accept: "kpiExportAccepted" },
                { tag: "KPIs for period", dialog: "kpiRangeExportDialog", folderName: odd,
                  accept: "kpiRangeExportAccepted" }
            ]
        }

        function test_dialogStartFolder(data) {
            var opener = { reportFolderDialog: helper.child(page, "folderField").buttonField,
                           allExportDialog: helper.child(page, "allExportButton"),
                           kpiExportDialog: helper.child(page, "kpiExportButton"),
                           kpiRangeExportDialog: helper.child(page, "periodExportButton") }[data.dialog]
            root.proc.reportsPath = corpus.makeFolder(3, 0)
            root.proc.expFromDate = new Date(2023, 0, 1)
            root.proc.expToDate = new Date(2025, 0, 1)
            var folder = corpus.makeNamedFolder(data.folderName)
            if (data.set === "reportsPath") {
                root.proc.reportsPath = folder
            } else if (data.set !== undefined) {
                root.proc.setPreviouslyUsedFolder(folder, data.set)
            } else {
                exportFinishedSpy.clear()
                page[data.accept](data.fileName ? folder + "/" + encodeURIComponent(data.fileName) : folder)
                exportFinishedSpy.wait(30000)
                compare(helper.child(page, "statusText").text.indexOf("Exported"), 0)
                if (data.fileName)
                    compare(corpus.fileNames(folder), [data.fileName])
            }
            var dialog = helper.child(page, data.dialog)

            layout.click(opener)
            compare(dialog.visible, true)
            compare(FilePathUrl.localPath(dialog.folder), FilePathUrl.localPath(folder))
            dialog.close()
        }

        // An export that fails leaves the exporting state as one that succeeds, and shows
        // the failure with its reason in red where the status text stands, also on a page
        // opened afterwards; the next export that succeeds shows its usual text again.
        function test_failedExport_data() {
            return [
                { tag: "all", accept: "exportAllAccepted", fileName: "all.csv", status: "Exported to csv" },
                { tag: "KPIs", accept: "kpiExportAccepted", fileName: "", status: "Exported to csv" },
                { tag: "KPIs for period", accept: "kpiRangeExportAccepted", fileName: "", status: "Exported" }
            ]
        }

        function test_failedExport(data) {
            root.proc.reportsPath = corpus.makeFolder(3, 0)
            root.proc.expFromDate = new Date(2023, 0, 1)
            root.proc.expToDate = new Date(2025, 0, 1)
            var folder = corpus.makeEmptyFolder()
            var suffix = data.fileName === "" ? "" : "/" + data.fileName
            var failure = "Failed to export CSV file: No such file or directory"
            var exportTo = function (target) {
                exportFinishedSpy.clear()
                page[data.accept](target)
                exportFinishedSpy.wait(30000)
                compare(page.state, "processFinished")
                compare(helper.busyButtonsEnabled(page), true)
            }

            exportTo(folder + "/missing" + suffix)
            var status = helper.child(page, "statusText")
            compare(status.text, failure)
            compare(String(status.color), "#ff0000")

            helper.closePage()
            page = helper.openPage()
            status = helper.child(page, "statusText")
            compare(status.text, failure)
            compare(String(status.color), "#ff0000")

            exportTo(folder + suffix)
            compare(status.text, data.status)
            compare(String(status.color), String(Theme.areaColor))
        }

        // A period export before any folder was chosen ends in the finished state, which
        // enables the four buttons although there is no folder.
        function test_periodExportWithoutFolder() {
            root.proc.reportsPath = ""
            root.proc.expFromDate = new Date(2023, 0, 1)
            root.proc.expToDate = new Date(2025, 0, 1)
            stack.clear()
            root.proc.processState = CReportProc.PROC_NOTSTARTED
            page = helper.openPage()
            compare(helper.busyButtonsEnabled(page), false)

            exportFinishedSpy.clear()
            page.kpiRangeExportAccepted(corpus.makeEmptyFolder())
            exportFinishedSpy.wait(30000)
            compare(page.state, "processFinished")
            compare(helper.busyButtonsEnabled(page), true)
            compare(helper.child(page, "folderField").text, "")
        }

        // What each page state shows; buttons: the four switched together.
        readonly property var stateLooks: ({
            "": { indeterminate: false, buttons: true, pause: false, resume: false, stop: false },
            "processIndeterminate": { indeterminate: true, buttons: false, pause: false, resume: false, stop: true, stopEnabled: true },
            "processIndeterminateDel": { indeterminate: true, buttons: false, pause: false, resume: false, stop: true, stopEnabled: false },
            "processProcessing": { indeterminate: false, buttons: false, pause: true, resume: false, stop: true, stopEnabled: true },
            "processSuspended": { indeterminate: false, buttons: false, pause: false, resume: true, stop: true, stopEnabled: true },
            "processStopping": { indeterminate: false, buttons: false, pause: false, resume: false, stop: false },
            "processFinished": { indeterminate: false, buttons: true, pause: false, resume: false, stop: false }
        })

        function compareLook(page, look) {
            compare(helper.child(page, "progressBar").indeterminate, look.indeterminate, "indeterminate")
            compare(helper.busyButtonsEnabled(page), look.buttons, "buttons")
            compare(helper.child(page, "pauseButton").visible, look.pause, "PAUSE")
            compare(helper.child(page, "resumeButton").visible, look.resume, "RESUME")
            compare(helper.child(page, "stopButton").visible, look.stop, "STOP")
            if (look.stop)
                compare(helper.child(page, "stopButton").enabled, look.stopEnabled, "STOP enabled")
        }

        // A page opened while the controller is in each state.
        function test_openedInState_data() {
            return [
                { tag: "PROC_PROCESSING", value: CReportProc.PROC_PROCESSING, state: "processProcessing", status: "Processing reports" },
                { tag: "PROC_GLOBBING", value: CReportProc.PROC_GLOBBING, state: "processIndeterminate", status: "Searching for report files" },
                { tag: "PROC_SAVING_DATA", value: CReportProc.PROC_SAVING_DATA, state: "", status: "" },
                { tag: "PROC_SUSPENDED", value: CReportProc.PROC_SUSPENDED, state: "processSuspended", status: "Processing suspended" },
                { tag: "PROC_CANCELLED", value: CReportProc.PROC_CANCELLED, state: "processStopping", status: "Processing cancelled" },
                { tag: "PROC_NOTSTARTED", value: CReportProc.PROC_NOTSTARTED, state: "", status: "" },
                { tag: "PROC_EXP_START", value: CReportProc.PROC_EXP_START, state: "processIndeterminate", status: "Exporting" },
                { tag: "PROC_EXP_END", value: CReportProc.PROC_EXP_END, state: "processFinished", status: "Exported" },
                { tag: "PROC_EXPCSV_START", value: CReportProc.PROC_EXPCSV_START, state: "processIndeterminate", status: "Exporting to csv" },
                { tag: "PROC_EXPCSV_END", value: CReportProc.PROC_EXPCSV_END, state: "processFinished", status: "Exported to csv" },
                { tag: "PROC_DEL_ALL_START", value: CReportProc.PROC_DEL_ALL_START, state: "processIndeterminateDel", status: "Deleting data" },
                { tag: "PROC_DEL_ALL_END", value: CReportProc.PROC_DEL_ALL_END, state: "processFinished", status: "Finished deleting data" },
                { tag: "PROC_FINISHED", value: CReportProc.PROC_FINISHED, state: "processFinished", status: "Finished processing" }
            ]
        }

        function test_openedInState(data) {
            root.proc.reportsPath = corpus.makeFolder(1, 0)
            stack.clear()
            root.proc.processState = data.value
            page = helper.openPage()
            compare(page.state, data.state)
            compare(helper.child(page, "statusText").text, data.status)
            compareLook(page, stateLooks[data.state])
            root.proc.processState = CReportProc.PROC_FINISHED
        }

        // A run of a few thousand files, its files held in their writes from the start, on a
        // page whose period export is usable.
        readonly property int runFiles: 2000

        function startHeldRun() {
            helper.emptyDatabase()
            root.proc.expFromDate = new Date(2000, 0, 1)
            root.proc.expToDate = new Date(2100, 0, 1)
            root.proc.reportsPath = corpus.makeFolder(runFiles, 0)
            runGate.holdWrites()
            helper.click(page, "updateButton")
            tryCompare(helper.child(page, "pauseButton"), "visible", true, 60000)
            compare(page.state, "processProcessing")
        }

        // What the page shows now; the four busy buttons switched together.
        function lookNow(page) {
            return { state: page.state, status: helper.child(page, "statusText").text,
                     buttons: helper.busyButtonsEnabled(page), pause: helper.child(page, "pauseButton").visible,
                     resume: helper.child(page, "resumeButton").visible, stop: helper.child(page, "stopButton").visible,
                     stopEnabled: helper.child(page, "stopButton").enabled }
        }

        // A period export during a run, running or paused: the page shows the export while
        // it runs and the run again once it has ended, whose PAUSE, RESUME and STOP act on
        // it; the export writes its files and the run ends in full, or stopped.
        function test_periodExportDuringRun_data() {
            return [
                { tag: "running", paused: false, look: "processProcessing", status: "Processing reports" },
                { tag: "paused", paused: true, look: "processSuspended", status: "Processing suspended" }
            ]
        }

        function test_periodExportDuringRun(data) {
            startHeldRun()
            if (data.paused) {
                helper.click(page, "pauseButton")
                runGate.releaseWrites()
                tryVerify(function () { return threadPool.activeThreadCount() === 0 }, 60000,
                          "files still in progress after the pause")
            }
            compare(page.state, data.look)

            var stored = database.rowCount("W358REPORTFILE")
            var seen = null
            var record = function () { seen = lookNow(page) }
            root.proc.exportStarted.connect(record)
            exportFinishedSpy.clear()
            var folder = corpus.makeEmptyFolder()
            page.kpiRangeExportAccepted(folder)
            exportFinishedSpy.wait(30000)
            root.proc.exportStarted.disconnect(record)
            verify(seen !== null)
            compare(seen.state, "processIndeterminate")
            compare(seen.status, "Exporting")
            compare([seen.buttons, seen.pause, seen.resume, seen.stop, seen.stopEnabled], [false, false, false, true, true])

            compare(page.state, data.look)
            compare(helper.child(page, "statusText").text, data.status)
            compareLook(page, stateLooks[data.look])
            var bar = helper.child(page, "progressBar")
            compare(bar.value, root.proc.progressValue)
            verify(bar.value < 1, "the bar is full during the run")
            // Each file holds its header; the first-pass rates and the report counts hold a
            // line for the reports stored before the export, if any.
            var files = corpus.fileNames(folder)
            compare(files.length, 3)
            for (var f of files) {
                var lines = corpus.lineCount(folder + "/" + f)
                verify(lines >= 1, f)
                if (f.indexOf("_kpi_testitem_failure_count") < 0)
                    compare(lines > 1, stored > 0, f)
            }

            if (data.paused) {
                helper.click(page, "stopButton")
                helper.runToEnd(page)
                compare(helper.child(page, "statusText").text, "Finished processing")
                verify(counter.newFiles < runFiles, "files not yet started were processed after STOP")
            } else {
                helper.click(page, "pauseButton")
                compare(page.state, "processSuspended")
                compare(root.proc.processState, CReportProc.PROC_SUSPENDED)
                runGate.releaseWrites()
                helper.click(page, "resumeButton")
                compare(page.state, "processProcessing")
                helper.runToEnd(page)
                compare(counter.newFiles, runFiles)
            }
            compareLook(page, stateLooks["processFinished"])
            compare(database.rowCount("W358REPORTFILE"), counter.newFiles)
            compare(counter.skippedFiles, 0)
        }

        // Starts a run over a folder of the given number of files whose file that stores
        // its reports as the n-th is held in its writes; returns once it is.
        function startRunHoldingFile(files, nth) {
            helper.emptyDatabase()
            root.proc.reportsPath = corpus.makeFolder(files, 0)
            runGate.holdFile(nth)
            helper.click(page, "updateButton")
            verify(runGate.waitFileHeld(), "no file came to its writes")
            tryCompare(helper.child(page, "pauseButton"), "visible", true, 30000)
        }

        // The status texts shown from now on, until stop() is called.
        function recordStatuses() {
            var status = helper.child(page, "statusText")
            var record = { texts: [] }
            var add = function () { record.texts.push(status.text) }
            status.textChanged.connect(add)
            record.stop = function () { status.textChanged.disconnect(add); return record.texts }
            return record
        }

        // The page's totals are those of the database.
        function compareTotals() {
            var accent = String(Theme.areaColor)
            tryCompare(helper.child(page, "totReportsText"), "text",
                       helper.counterMarkup("Total Reports: ", database.rowCount("W358REPORT"), accent))
            tryCompare(helper.child(page, "totTestsText"), "text",
                       helper.counterMarkup("Total Tests: ", database.rowCount("W358REPORTRESULT"), accent))
        }

        // PAUSE while only the run's last file is under way, then RESUME or STOP once it has
        // ended: the run ends as a finished run does, never suspended, with every file stored.
        function test_pauseMeetsRunEnd_data() {
            return [
                { tag: "then RESUME", stop: false },
                { tag: "then STOP", stop: true }
            ]
        }

        function test_pauseMeetsRunEnd(data) {
            var files = 6
            startRunHoldingFile(files, files)
            helper.click(page, "pauseButton")
            compare(page.state, "processSuspended")
            var statuses = recordStatuses()
            runGate.releaseFile()
            tryVerify(function () { return threadPool.activeThreadCount() === 0 }, 30000, "the last file did not end")
            // What RESUME and STOP call, whether or not they are still shown.
            if (data.stop)
                root.proc.cancelProcessing()
            else
                root.proc.resumeProcessing()
            tryCompare(page, "state", "processFinished", 30000)
            wait(0)
            compare(statuses.stop(), ["Finished processing"])
            compareLook(page, stateLooks["processFinished"])
            compare(root.proc.processState, CReportProc.PROC_FINISHED)
            compare(counter.newFiles, files)
            compare(database.rowCount("W358REPORTFILE"), files)
            compareTotals()
            // The stored files would count as unchanged in the runs of later cases.
            helper.emptyDatabase()
        }

        // STOP while a file is still written, then Home and back: the live page and the
        // reopened one show the stopping run, where nothing can be started and neither
        // PAUSE nor STOP is offered. When the file has ended the page shows the run's end with
        // the database's totals; Delete then leaves nothing of the run, and Update stores
        // every file.
        function test_stopThenReopen_data() {
            return [
                { tag: "then the run ends", then: "" },
                { tag: "then Delete", then: "deleteButton" },
                { tag: "then Update", then: "updateButton" }
            ]
        }

        function test_stopThenReopen(data) {
            var files = 40
            startRunHoldingFile(files, 2)
            helper.click(page, "stopButton")
            tryCompare(root.proc, "processState", CReportProc.PROC_CANCELLED, 30000)
            var looks = [lookNow(page)]
            helper.closePage()
            page = helper.openPage()
            looks.push(lookNow(page))
            for (var look of looks) {
                compare(look.state, "processStopping")
                compare(look.status, "Processing cancelled")
                compare([look.buttons, look.pause, look.resume, look.stop], [false, false, false, false])
            }
            compare(helper.child(page, "progressBar").value, root.proc.progressValue)

            var statuses = recordStatuses()
            runGate.releaseFile()
            helper.runToEnd(page)
            compare(statuses.stop(), ["Finished processing"])
            compareLook(page, stateLooks["processFinished"])
            verify(counter.newFiles < files, "the run was not stopped part way")
            // The files counted as stored are those in the database.
            compare(database.rowCount("W358REPORTFILE"), counter.newFiles - counter.skippedFiles)
            compareTotals()

            if (data.then === "deleteButton") {
                deleteFinishedSpy.clear()
                helper.click(page, "deleteButton")
                helper.child(page, "deleteDialog").click(StandardButton.Yes)
                deleteFinishedSpy.wait(30000)
                for (var table of ["W358REPORTFILE", "W358REPORT", "W358REPORTRESULT"])
                    compare(database.rowCount(table), 0, table)
                tryCompare(root.proc, "totReports", 0)
                tryCompare(root.proc, "totTests", 0)
            } else if (data.then === "updateButton") {
                helper.click(page, "updateButton")
                helper.runToEnd(page)
                compare(database.rowCount("W358REPORTFILE"), files)
                compare(counter.newFiles + counter.unchangedFiles, files)
                compare(counter.skippedFiles, 0)
                compareTotals()
            }
            helper.emptyDatabase()
        }

        // A page opened while a full export runs after a stopped run shows the export, with
        // STOP only; PAUSE does nothing to the ended run; the export writes every stored
        // result, and the page then shows its end.
        function test_reopenDuringExport() {
            startHeldRun()
            // STOP while the first files wait for their writes, which then end the run.
            helper.click(page, "stopButton")
            runGate.releaseWrites()
            helper.runToEnd(page)
            var stored = counter.newFiles
            verify(stored < runFiles, "the run was not stopped part way")
            compare(database.rowCount("W358REPORTFILE"), stored)
            helper.closePage()

            var seen = null
            var openNow = function () {
                page = helper.openPage()
                seen = lookNow(page)
                // What PAUSE calls.
                root.proc.suspendProcessing()
                seen.afterPause = [page.state, root.proc.processState]
            }
            root.proc.exportStarted.connect(openNow)
            exportFinishedSpy.clear()
            var target = corpus.makeEmptyFolder() + "/all.csv"
            root.proc.exportToFile(CReportExpEnums.EXP_CSV_ALL, target, "", "")
            exportFinishedSpy.wait(30000)
            root.proc.exportStarted.disconnect(openNow)
            verify(seen !== null)
            compare(seen.state, "processIndeterminate")
            compare(seen.status, "Exporting to csv")
            compare([seen.buttons, seen.pause, seen.resume, seen.stop, seen.stopEnabled], [false, false, false, true, true])
            compare(seen.afterPause, ["processIndeterminate", CReportProc.PROC_EXPCSV_START])

            compare(page.state, "processFinished")
            compare(helper.child(page, "statusText").text, "Exported to csv")
            compareLook(page, stateLooks["processFinished"])
            // A header, then five results per stored report.
            compare(corpus.lineCount(target), 1 + 5 * stored)
            compare(database.rowCount("W358REPORTFILE"), stored)
        }

        // STOP pressed once the collection has ended, while its list of files is on its way:
        // the list starts nothing, and the page ends as a stopped run does.
        function test_stopAfterCollectionEnded() {
            helper.emptyDatabase()
            root.proc.reportsPath = corpus.makeFolder(runFiles, 0)
            runGate.holdCollection(root.proc)
            helper.click(page, "updateButton")
            compare(page.state, "processIndeterminate")
            var stop = helper.child(page, "stopButton")
            layout.waitUntilSettled(page)
            var statuses = []
            var status = helper.child(page, "statusText")
            var record = function () { statuses.push(status.text) }
            status.textChanged.connect(record)

            verify(runGate.walkToEnd())
            mouseClick(stop)
            helper.runToEnd(page)
            status.textChanged.disconnect(record)
            compare(statuses, ["Processing cancelled", "Finished processing"])
            compareLook(page, stateLooks["processFinished"])
            compare(counter.foundFiles, runFiles)
            compare([counter.newFiles, counter.changedFiles, counter.unchangedFiles, counter.skippedFiles], [0, 0, 0, 0])
            compare(database.rowCount("W358REPORTFILE"), 0)
            compare(threadPool.activeThreadCount(), 0)
        }

        // Leaving the page during a collection and opening it again.
        function test_reopenDuringCollection() {
            root.proc.reportsPath = corpus.makeFolder(300, 0)
            helper.closePage()
            root.proc.startProcessing()
            // The file list arrives queued, so the collection is still running here.
            page = helper.openPage()
            compare(page.state, "processIndeterminate")
            compare(helper.child(page, "statusText").text, "Searching for report files")
            compareLook(page, stateLooks["processIndeterminate"])
            helper.runToEnd(page)
            compare(counter.foundFiles, 300)
        }

        // Opening the page while a deletion runs.
        function test_reopenDuringDeletion() {
            helper.closePage()
            var seen = null
            var openNow = function () {
                page = helper.openPage()
                seen = { state: page.state, status: helper.child(page, "statusText").text,
                         indeterminate: helper.child(page, "progressBar").indeterminate,
                         buttons: helper.busyButtonsEnabled(page),
                         stop: helper.child(page, "stopButton").visible,
                         stopEnabled: helper.child(page, "stopButton").enabled }
            }
            root.proc.deleteAllDataStarted.connect(openNow)
            deleteFinishedSpy.clear()
            root.proc.requestDeleteAllData()
            deleteFinishedSpy.wait(30000)
            root.proc.deleteAllDataStarted.disconnect(openNow)
            verify(seen !== null)
            compare(seen.state, "processIndeterminateDel")
            compare(seen.status, "Deleting data")
            compare([seen.indeterminate, seen.buttons, seen.stop, seen.stopEnabled], [true, false, true, false])
            compare(page.state, "processFinished")
            compare(helper.child(page, "statusText").text, "Finished deleting data")
        }
    }

    // The page in the main window at its minimum size: every control lies inside the page
    // and, above the bottom row, inside the part of the scrolling column in view, also with
    // five-digit counters that take two lines and with the run's buttons shown.
    TestCase {
        id: minimumWindow
        name: "MinimumWindow"
        when: windowShown && testCase.completed

        property var window: null

        readonly property var columnControls: ["folderField", "updateButton", "foundFilesText", "newFilesText",
            "changedFilesText", "unchangedFilesText", "errorFilesText", "progressBar", "statusText"]
        readonly property var bottomControls: ["totReportsText", "totTestsText", "deleteButton", "fromDatePicker",
            "toDatePicker", "periodExportButton", "kpiExportButton", "allExportButton"]

        function init() {
            var component = Qt.createComponent("qrc:/main.qml")
            compare(component.status, Component.Ready, component.errorString())
            window = createTemporaryObject(component, null)
            tryCompare(window, "visible", true)
            compare([window.width, window.height], [640, 525])
        }

        function cleanup() {
            root.proc.processState = CReportProc.PROC_FINISHED
            root.counter.resetCounters()
        }

        function rectIn(item, target) {
            var p = item.mapToItem(target, 0, 0)
            return { x: p.x, y: p.y, right: p.x + item.width, bottom: p.y + item.height }
        }

        function within(inner, outer) {
            return inner.x >= outer.x && inner.y >= outer.y && inner.right <= outer.right
                    && inner.bottom <= outer.bottom
        }

        function addToCounter(slot, n) {
            for (var i = 0; i < n; ++i)
                root.counter[slot]("x")
        }

        function test_allControlsInView_data() {
            return [
                { tag: "finished", state: CReportProc.PROC_FINISHED, shown: [] },
                { tag: "processing", state: CReportProc.PROC_PROCESSING, shown: ["pauseButton", "stopButton"] },
                { tag: "suspended", state: CReportProc.PROC_SUSPENDED, shown: ["resumeButton", "stopButton"] },
                { tag: "collecting", state: CReportProc.PROC_GLOBBING, shown: ["stopButton"] }
            ]
        }

        function test_allControlsInView(data) {
            root.proc.reportsPath = corpus.makeFolder(1, 0)
            root.counter.resetCounters()
            addToCounter("foundFile", 12345)
            addToCounter("newFile", 12000)
            addToCounter("changedFile", 12)
            addToCounter("unchangedFile", 333)
            addToCounter("skippedFile", 10)
            root.proc.processState = data.state
            var stack = findChild(window, "mainStackView")
            var page = stack.push(root.pageUrl, { titleStr: root.title }, StackView.Immediate)
            verify(page)
            tryVerify(function () { return stack.width > 0 }, 5000)
            layout.waitUntilSettled(page)

            var countersRow = findChild(page, "countersRow")
            verify(countersRow.height > 30, "the five-digit counters take two lines")
            // The page's share of the window, between the top and the bottom bar.
            var pageRect = rectIn(stack, window.contentItem)
            verify(within(pageRect, { x: 0, y: 0, right: window.width, bottom: window.height }))
            var scrollView = findChild(page, "scrollView")
            var viewRect = rectIn(scrollView, window.contentItem)
            var names = columnControls.concat(data.shown)
            for (var i = 0; i < names.length; ++i) {
                var item = findChild(page, names[i])
                verify(item.visible, names[i] + " visible")
                verify(within(rectIn(item, window.contentItem), viewRect), names[i] + " in the column's view")
            }
            for (var j = 0; j < bottomControls.length; ++j) {
                var control = findChild(page, bottomControls[j])
                var r = rectIn(control, window.contentItem)
                verify(control.visible, bottomControls[j] + " visible")
                verify(within(r, pageRect), bottomControls[j] + " inside the page")
                verify(r.y >= viewRect.bottom, bottomControls[j] + " below the scrolling column")
            }
            stack.pop(StackView.Immediate)
        }

        // A run over a huge folder: with seven digits in every counter, PAUSE, STOP and the
        // rows below stand where they stood at 0, and no counter text reaches past the
        // window's edge or into its neighbour.
        function test_sevenDigitCountersKeepTheLayout_data() {
            return [
                { tag: "processing, 640 wide", state: CReportProc.PROC_PROCESSING, width: 640, shown: ["pauseButton", "stopButton"] },
                { tag: "suspended, 640 wide", state: CReportProc.PROC_SUSPENDED, width: 640, shown: ["resumeButton", "stopButton"] },
                { tag: "processing, 800 wide", state: CReportProc.PROC_PROCESSING, width: 800, shown: ["pauseButton", "stopButton"] }
            ]
        }

        function test_sevenDigitCountersKeepTheLayout(data) {
            root.proc.reportsPath = corpus.makeFolder(1, 0)
            root.counter.resetCounters()
            window.width = data.width
            tryCompare(window.contentItem, "width", data.width)
            root.proc.processState = data.state
            var stack = findChild(window, "mainStackView")
            var page = stack.push(root.pageUrl, { titleStr: root.title }, StackView.Immediate)
            verify(page)
            tryCompare(stack, "width", data.width)
            layout.waitUntilSettled(page)
            var watched = data.shown.concat(["countersRow", "progressBar", "statusText", "deleteButton"])
            var places = function () {
                return watched.map(function (name) {
                    var item = findChild(page, name)
                    verify(item.visible, name + " visible")
                    return name + " " + JSON.stringify(rectIn(item, window.contentItem))
                })
            }
            var before = places()

            var slots = ["foundFile", "newFile", "changedFile", "unchangedFile", "skippedFile"]
            for (var i = 0; i < slots.length; ++i)
                verify(counterFill.add(slots[i], 9999999), slots[i])
            compare([root.counter.foundFiles, root.counter.newFiles, root.counter.changedFiles,
                     root.counter.unchangedFiles, root.counter.skippedFiles],
                    [9999999, 9999999, 9999999, 9999999, 9999999])
            layout.waitUntilSettled(page)
            compare(places(), before)

            var names = ["foundFilesText", "newFilesText", "changedFilesText", "unchangedFilesText", "errorFilesText"]
            var boxes = []
            for (var j = 0; j < names.length; ++j) {
                var text = findChild(page, names[j])
                verify(text.text.indexOf(">9999999</font>") > 0, text.text)
                var r = rectIn(text, window.contentItem)
                var box = { x: r.x, y: r.y, right: r.x + Math.max(text.width, text.contentWidth), bottom: r.bottom }
                verify(text.contentHeight <= text.height, names[j] + " on one line")
                verify(box.x >= 0 && box.right <= window.width, names[j] + " ends at " + box.right)
                for (var k = 0; k < boxes.length; ++k) {
                    var other = boxes[k]
                    verify(box.right <= other.x || other.right <= box.x || box.bottom <= other.y || other.bottom <= box.y,
                           names[j] + " overlaps " + names[k])
                }
                boxes.push(box)
            }
            stack.pop(StackView.Immediate)
        }
    }
}
