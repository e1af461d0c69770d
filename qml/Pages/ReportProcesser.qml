import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import QtQuick.Dialogs 1.3
import AppTools 1.0
import "../Components"
import "../Theme"

// The report processor: the report folder, processing it into the database under
// pause, resume and stop, its file counters, progress and status, the database totals
// with deleting all data, and the key-figure and full CSV exports. Everything shown is a
// property of the report controller or the file counter; every action goes to the
// controller. The page state follows the controller's signals and is taken from its
// processState when the page is created, so a reopened page shows a running job. While an
// export or a deletion runs, the page shows that one; when it ends, the page shows what
// still runs (a run that went on meanwhile) or that it has ended. A stopped run shows its
// stopping look, with nothing to press, until its last file has ended. An export that
// failed shows its reason in red in the status text's place.
Rectangle {
    id: root

    property string titleStr: ""

    readonly property QtObject reportsProc: AppContext.reportsProc
    readonly property QtObject reportsCounter: AppContext.reportsCounter
    readonly property bool hasReportsPath: reportsProc.reportsPath !== ""
    readonly property bool hasPeriod: hasDate(fromDatePicker.date) && hasDate(toDatePicker.date)

    color: Theme.backgroundColor

    function hasDate(date) {
        return date !== undefined && date != "Invalid Date"
    }

    // Opens a dialog at a stored folder, or at the folder of a stored file (the full export
    // keeps the file chosen last).
    function openDialogAt(dialog, path) {
        dialog.folder = FilePathUrl.folderUrl(path)
        dialog.open()
    }

    function counterText(label, value, color) {
        return label + "<font color=\"" + color + "\">" + value + "</font>"
    }

    function setProcessStateText() {
        var failure = reportsProc.exportError
        statusText.failed = failure !== ""
        if (statusText.failed) {
            statusText.text = qsTr("Failed to export CSV file") + ": " + failure
            return
        }
        switch (reportsProc.processState) {
        case CReportProc.PROC_GLOBBING: statusText.text = qsTr("Searching for report files"); break
        case CReportProc.PROC_SUSPENDED: statusText.text = qsTr("Processing suspended"); break
        case CReportProc.PROC_CANCELLED: statusText.text = qsTr("Processing cancelled"); break
        case CReportProc.PROC_NOTSTARTED: statusText.text = ""; break
        case CReportProc.PROC_EXPCSV_START: statusText.text = qsTr("Exporting to csv"); break
        case CReportProc.PROC_EXPCSV_END: statusText.text = qsTr("Exported to csv"); break
        case CReportProc.PROC_EXP_START: statusText.text = qsTr("Exporting"); break
        case CReportProc.PROC_EXP_END: statusText.text = qsTr("Exported"); break
        case CReportProc.PROC_PROCESSING: statusText.text = qsTr("Processing reports"); break
        case CReportProc.PROC_FINISHED: statusText.text = qsTr("Finished processing"); break
        case CReportProc.PROC_DEL_ALL_START: statusText.text = qsTr("Deleting data"); break
        case CReportProc.PROC_DEL_ALL_END: statusText.text = qsTr("Finished deleting data"); break
        default: break // PROC_SAVING_DATA keeps the text
        }
    }

    function pageStateOf(processState) {
        switch (processState) {
        case CReportProc.PROC_GLOBBING:
        case CReportProc.PROC_EXP_START:
        case CReportProc.PROC_EXPCSV_START:
            return "processIndeterminate"
        case CReportProc.PROC_SUSPENDED:
            return "processSuspended"
        case CReportProc.PROC_PROCESSING:
            return "processProcessing"
        case CReportProc.PROC_CANCELLED:
            return "processStopping"
        case CReportProc.PROC_FINISHED:
        case CReportProc.PROC_EXP_END:
        case CReportProc.PROC_EXPCSV_END:
        case CReportProc.PROC_DEL_ALL_END:
            return "processFinished"
        case CReportProc.PROC_DEL_ALL_START:
            return "processIndeterminateDel"
        default:
            return ""
        }
    }

    // The look of a step of the run, unless an export or a deletion runs meanwhile: that
    // one's look stays until it has ended.
    function followRun(pageState) {
        var busy = [CReportProc.PROC_EXP_START, CReportProc.PROC_EXPCSV_START, CReportProc.PROC_DEL_ALL_START]
        state = busy.indexOf(reportsProc.processState) >= 0 ? pageStateOf(reportsProc.processState) : pageState
    }

    // Accepted handlers of the dialogs, called with the chosen URL.
    function reportFolderAccepted(folder) {
        if (!reportsProc.areSameFolder(folder) && hasReportsPath) {
            internal.chosenReportFolder = folder
            folderChangeDialog.open()
        } else {
            reportsProc.reportsPath = folder
        }
    }

    function folderChangeConfirmed() {
        console.log(internal.chosenReportFolder)
        reportsProc.reportsPath = internal.chosenReportFolder
    }

    function exportAllAccepted(fileUrl) {
        reportsProc.setPreviouslyUsedFolder(fileUrl, CReportProc.EXPORT_ALL_FOLDER)
        reportsProc.exportToFile(CReportExpEnums.EXP_CSV_ALL, fileUrl, "", "")
    }

    function kpiExportAccepted(folder) {
        reportsProc.setPreviouslyUsedFolder(folder, CReportProc.EXPORT_KPI_FOLDER)
        reportsProc.exportToFile(CReportExpEnums.EXP_CSV_KPI, folder, "", "")
    }

    function kpiRangeExportAccepted(folder) {
        reportsProc.setPreviouslyUsedFolder(folder, CReportProc.EXPORT_KPI_RANGE_FOLDER)
        reportsProc.exportToFile(CReportExpEnums.EXP_CSV_KPI_RANGE, folder, fromDatePicker.date, toDatePicker.date)
    }

    QtObject {
        id: internal
        // The folder of the report-folder dialog while its change waits for confirmation.
        property string chosenReportFolder: ""
    }

    Component.onCompleted: {
        setProcessStateText()
        state = pageStateOf(reportsProc.processState)
        reportsProc.requestStatUpdate()
    }

    Connections {
        target: root.reportsProc
        function onProcessingStarted() { root.followRun("processProcessing") }
        function onCollectingFileStarted() { root.followRun("processIndeterminate") }
        function onCollectingFileFinished() { root.followRun("processProcessing") }
        function onProcessingPaused() { root.followRun("processSuspended") }
        function onProcessingCancelled() { root.followRun("processStopping") }
        function onProcessingFinished() { root.followRun("processFinished") }
        function onExportStarted(type) { root.state = "processIndeterminate" }
        // The controller is back in the state of what still runs, or in the end state.
        function onExportFinished(type) { root.state = root.pageStateOf(root.reportsProc.processState) }
        function onDeleteAllDataStarted() { root.state = root.pageStateOf(root.reportsProc.processState) }
        function onDeleteAllDataFinished() { root.state = root.pageStateOf(root.reportsProc.processState) }
        function onProcessStateChanged() { root.setProcessStateText() }
    }

    // The scrolling column takes the height that the bottom row leaves, so that the
    // statistics, "Delete data", the dates and the exports stay in view at any size.
    ColumnLayout {
        id: pageLayout
        anchors.fill: parent
        anchors.leftMargin: Scaling.ps_16
        anchors.topMargin: Scaling.ps_16
        anchors.bottomMargin: Scaling.ps_16
        spacing: Scaling.ps_6

        ScrollView {
            id: scrollView
            objectName: "scrollView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // The right margin is padding, so that the vertical scroll bar runs in it.
            rightPadding: Scaling.ps_16
            clip: true
            contentWidth: availableWidth
            contentHeight: pageColumn.implicitHeight
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            // Shown for as long as part of the column is out of view, not only while scrolling.
            ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff

            ColumnLayout {
                id: pageColumn
                width: scrollView.availableWidth
                spacing: 0

                Text {
                    id: title
                    Layout.fillWidth: true
                    text: root.titleStr
                    color: Theme.textColor
                    font.pixelSize: Theme.activationDescriptionPixelSize
                    elide: Text.ElideRight
                }

                PSelectField {
                    id: folderField
                    objectName: "folderField"
                    Layout.fillWidth: true
                    Layout.fillHeight: false
                    Layout.topMargin: Scaling.ps_16
                    text: root.reportsProc.reportsPath
                    buttonText: qsTr("Set report folder")
                    onButtonClicked: root.openDialogAt(reportFolderDialog, root.reportsProc.reportsPath)
                }

                PButton {
                    id: updateButton
                    objectName: "updateButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: Scaling.ps_32
                    text: qsTr("Update Database")
                    enabled: root.hasReportsPath
                    onClicked: root.reportsProc.startProcessing()
                }

                ColumnLayout {
                    id: progressBlock
                    Layout.fillWidth: true
                    Layout.fillHeight: false
                    Layout.topMargin: Scaling.ps_16
                    Layout.leftMargin: Scaling.ps_32
                    Layout.rightMargin: Scaling.ps_32
                    spacing: Scaling.ps_4

                    // Every counter is as wide as it is with seven digits (and a pixel to spare
                    // for the rich text's rounding), so the line breaks by the page's width
                    // alone and keeps its layout through a whole run.
                    Flow {
                        id: countersRow
                        objectName: "countersRow"
                        Layout.fillWidth: true
                        Layout.minimumHeight: 20
                        spacing: Scaling.ps_8

                        readonly property var labels: ["Found Files: ", "New Files: ", "Changed Files: ",
                                                       "Unchanged Files: ", "Error Files: "]
                        readonly property real cellWidth: {
                            var digit = 0
                            for (var d = 0; d <= 9; ++d)
                                digit = Math.max(digit, counterMetrics.advanceWidth(String(d)))
                            var label = 0
                            for (var i = 0; i < labels.length; ++i)
                                label = Math.max(label, counterMetrics.advanceWidth(labels[i]))
                            return Math.ceil(label + 7 * digit) + 1
                        }

                        FontMetrics {
                            id: counterMetrics
                            font: foundFilesText.font
                        }

                        Text {
                            id: foundFilesText
                            objectName: "foundFilesText"
                            width: countersRow.cellWidth
                            height: 20
                            verticalAlignment: Text.AlignVCenter
                            textFormat: Text.RichText
                            text: root.counterText(countersRow.labels[0], root.reportsCounter.foundFiles, Theme.areaColor)
                        }
                        Text {
                            objectName: "newFilesText"
                            width: countersRow.cellWidth
                            height: 20
                            verticalAlignment: Text.AlignVCenter
                            textFormat: Text.RichText
                            text: root.counterText(countersRow.labels[1], root.reportsCounter.newFiles, Theme.areaColor)
                        }
                        Text {
                            objectName: "changedFilesText"
                            width: countersRow.cellWidth
                            height: 20
                            verticalAlignment: Text.AlignVCenter
                            textFormat: Text.RichText
                            text: root.counterText(countersRow.labels[2], root.reportsCounter.changedFiles, Theme.areaColor)
                        }
                        Text {
                            objectName: "unchangedFilesText"
                            width: countersRow.cellWidth
                            height: 20
                            verticalAlignment: Text.AlignVCenter
                            textFormat: Text.RichText
                            text: root.counterText(countersRow.labels[3], root.reportsCounter.unchangedFiles, Theme.areaColor)
                        }
                        Text {
                            objectName: "errorFilesText"
                            width: countersRow.cellWidth
                            height: 20
                            verticalAlignment: Text.AlignVCenter
                            textFormat: Text.RichText
                            text: root.counterText(countersRow.labels[4], root.reportsCounter.skippedFiles, "red")
                        }
                    }

                    PProgressBar {
                        id: progressBar
                        objectName: "progressBar"
                        Layout.fillWidth: true
                        value: 0
                        indeterminate: false
                    }

                    Text {
                        id: statusText
                        objectName: "statusText"

                        // Set with the text: the text tells of a failed export.
                        property bool failed: false

                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        color: failed ? "red" : Theme.areaColor
                        wrapMode: Text.WordWrap
                    }

                    RowLayout {
                        id: controlRow
                        Layout.alignment: Qt.AlignRight
                        // Keeps its height while the buttons are hidden, so the rows below stay put.
                        Layout.preferredHeight: stopButton.implicitHeight

                        PButton {
                            id: pauseButton
                            objectName: "pauseButton"
                            text: qsTr("PAUSE")
                            visible: false
                            onClicked: root.reportsProc.suspendProcessing()
                        }
                        PButton {
                            id: resumeButton
                            objectName: "resumeButton"
                            text: qsTr("RESUME")
                            visible: false
                            // Resuming announces no signal of its own; when the run goes on, the
                            // page goes back to its processing look.
                            onClicked: {
                                root.reportsProc.resumeProcessing()
                                if (root.reportsProc.processState === CReportProc.PROC_PROCESSING)
                                    root.state = "processProcessing"
                            }
                        }
                        PButton {
                            id: stopButton
                            objectName: "stopButton"
                            text: qsTr("STOP")
                            visible: false
                            onClicked: root.reportsProc.cancelProcessing()
                        }
                    }
                }
            }
        }

        RowLayout {
            id: bottomRow
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.rightMargin: Scaling.ps_16
            spacing: Scaling.ps_16

            ColumnLayout {
                Layout.alignment: Qt.AlignLeft | Qt.AlignBottom

                Text {
                    text: qsTr("Database Statistics")
                    color: Theme.textColor
                    font.bold: true
                }
                Text {
                    objectName: "totReportsText"
                    textFormat: Text.RichText
                    text: root.counterText(qsTr("Total Reports: "), root.reportsProc.totReports, Theme.areaColor)
                }
                Text {
                    objectName: "totTestsText"
                    textFormat: Text.RichText
                    text: root.counterText(qsTr("Total Tests: "), root.reportsProc.totTests, Theme.areaColor)
                }
                PButton {
                    id: deleteButton
                    objectName: "deleteButton"
                    Layout.alignment: Qt.AlignBottom
                    text: qsTr("Delete data")
                    borderColor: "red"
                    textColor: "red"
                    enabled: root.hasReportsPath
                    onClicked: deleteDialog.open()
                }
            }

            Item {
                Layout.fillWidth: true
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignRight | Qt.AlignBottom

                // Side by side, so that the bottom row is no higher than its left half.
                RowLayout {
                    Layout.alignment: Qt.AlignRight | Qt.AlignBottom
                    spacing: Scaling.ps_16

                    PDatePicker {
                        id: fromDatePicker
                        objectName: "fromDatePicker"
                        Layout.alignment: Qt.AlignRight | Qt.AlignBottom
                        textStr: "From Date:"
                        date: root.reportsProc.expFromDate
                        onDateSelected: root.reportsProc.expFromDate = selecteddate
                    }
                    PDatePicker {
                        id: toDatePicker
                        objectName: "toDatePicker"
                        Layout.alignment: Qt.AlignRight | Qt.AlignBottom
                        textStr: "To Date:"
                        date: root.reportsProc.expToDate
                        onDateSelected: root.reportsProc.expToDate = selecteddate
                    }
                }
                PButton {
                    id: periodExportButton
                    objectName: "periodExportButton"
                    Layout.alignment: Qt.AlignRight | Qt.AlignBottom
                    text: qsTr("Export KPIs for Period")
                    enabled: root.hasPeriod
                    onClicked: root.openDialogAt(kpiRangeExportDialog, root.reportsProc.lastExpKPIRangeFolder)
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight | Qt.AlignBottom

                    PButton {
                        id: kpiExportButton
                        objectName: "kpiExportButton"
                        text: qsTr("Export KPIs")
                        enabled: root.hasReportsPath
                        onClicked: root.openDialogAt(kpiExportDialog, root.reportsProc.lastExpKPIFolder)
                    }
                    PButton {
                        id: allExportButton
                        objectName: "allExportButton"
                        text: qsTr("Export all")
                        enabled: root.hasReportsPath
                        onClicked: root.openDialogAt(allExportDialog, root.reportsProc.lastExpAllFolder)
                    }
                }
            }
        }
    }

    // A folder dialog gives the chosen folder as its fileUrl; its folder is the one it shows,
    // which is the parent when a folder was picked from the list.
    FileDialog {
        id: reportFolderDialog
        objectName: "reportFolderDialog"
        selectFolder: true
        onAccepted: root.reportFolderAccepted(fileUrl)
    }

    FileDialog {
        id: allExportDialog
        objectName: "allExportDialog"
        selectExisting: false
        nameFilters: ["CSV files (*.csv)"]
        onAccepted: root.exportAllAccepted(fileUrl)
    }

    FileDialog {
        id: kpiExportDialog
        objectName: "kpiExportDialog"
        selectFolder: true
        onAccepted: root.kpiExportAccepted(fileUrl)
    }

    FileDialog {
        id: kpiRangeExportDialog
        objectName: "kpiRangeExportDialog"
        selectFolder: true
        onAccepted: root.kpiRangeExportAccepted(fileUrl)
    }

    MessageDialog {
        id: folderChangeDialog
        objectName: "folderChangeDialog"
        title: qsTr("Report folder change")
        text: qsTr("Are you sure you want to change the report folder path?")
        standardButtons: StandardButton.Yes | StandardButton.No
        onYes: root.folderChangeConfirmed()
    }

    MessageDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        title: qsTr("Delete data")
        text: qsTr("Are you sure you want to delete all the data store in the databas? This operation cannot be reverted")
        standardButtons: StandardButton.Yes | StandardButton.No
        onYes: root.reportsProc.requestDeleteAllData()
    }

    states: [
        State {
            name: "processIndeterminate"
            PropertyChanges { target: progressBar; indeterminate: true }
            PropertyChanges { target: updateButton; enabled: false }
            PropertyChanges { target: kpiExportButton; enabled: false }
            PropertyChanges { target: allExportButton; enabled: false }
            PropertyChanges { target: deleteButton; enabled: false }
            PropertyChanges { target: stopButton; visible: true; enabled: true }
        },
        State {
            name: "processIndeterminateDel"
            PropertyChanges { target: progressBar; indeterminate: true }
            PropertyChanges { target: updateButton; enabled: false }
            PropertyChanges { target: kpiExportButton; enabled: false }
            PropertyChanges { target: allExportButton; enabled: false }
            PropertyChanges { target: deleteButton; enabled: false }
            PropertyChanges { target: stopButton; visible: true; enabled: false }
        },
        State {
            name: "processProcessing"
            PropertyChanges { target: progressBar; indeterminate: false; value: root.reportsProc.progressValue }
            PropertyChanges { target: updateButton; enabled: false }
            PropertyChanges { target: kpiExportButton; enabled: false }
            PropertyChanges { target: allExportButton; enabled: false }
            PropertyChanges { target: deleteButton; enabled: false }
            PropertyChanges { target: pauseButton; visible: true }
            PropertyChanges { target: stopButton; visible: true }
        },
        State {
            name: "processSuspended"
            PropertyChanges { target: progressBar; indeterminate: false; value: root.reportsProc.progressValue }
            PropertyChanges { target: updateButton; enabled: false }
            PropertyChanges { target: kpiExportButton; enabled: false }
            PropertyChanges { target: allExportButton; enabled: false }
            PropertyChanges { target: deleteButton; enabled: false }
            PropertyChanges { target: resumeButton; visible: true }
            PropertyChanges { target: stopButton; visible: true }
        },
        // STOP was pressed and the files under way still end: nothing can be started, and
        // PAUSE and STOP no longer act.
        State {
            name: "processStopping"
            PropertyChanges { target: progressBar; indeterminate: false; value: root.reportsProc.progressValue }
            PropertyChanges { target: updateButton; enabled: false }
            PropertyChanges { target: kpiExportButton; enabled: false }
            PropertyChanges { target: allExportButton; enabled: false }
            PropertyChanges { target: deleteButton; enabled: false }
        },
        State {
            name: "processFinished"
            PropertyChanges { target: progressBar; value: 1 }
            PropertyChanges { target: updateButton; enabled: true }
            PropertyChanges { target: kpiExportButton; enabled: true }
            PropertyChanges { target: allExportButton; enabled: true }
            PropertyChanges { target: deleteButton; enabled: true }
        }
    ]
}
