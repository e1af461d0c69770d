import QtQuick 2.12
import QtQuick.Layouts 1.12
import QtQuick.Dialogs 1.3
import AppTools 1.0
import "../Components"
import "../Theme"

// The database comparison: the two databases and the report path, each chosen with the one
// file dialog, the Compare command and the stage of the run. The page state names the
// field being chosen (selectDB1Path, selectDB2Path, selectOutPath) or the stage of the
// comparison (processing, finished, error), which follows the runner's signals.
Item {
    id: root

    property string titleStr: ""
    property DBCompare dbCompare: AppContext.dbCompare

    // Opens the file dialog for one of the three fields. The dialog remembers which field it
    // serves, so that a run's signal arriving while it is open loses no choice.
    function choosePath(field) {
        var database = field !== "outPath"
        state = field === "db1Path" ? "selectDB1Path" : field === "db2Path" ? "selectDB2Path" : "selectOutPath"
        fileDialog.field = field
        fileDialog.selectExisting = database
        fileDialog.nameFilters = database ? [qsTr("SQLite files (*.db)")] : [qsTr("Excel files (*.xlsx)")]
        fileDialog.folder = FilePathUrl.folderUrl(dbCompare[field])
        fileDialog.title = database ? qsTr("Select Database") : qsTr("Select Path")
        fileDialog.open()
    }

    function pathChosen(field, fileUrl) {
        dbCompare[field] = fileUrl
    }

    Connections {
        target: root.dbCompare
        function onProcessStarted() { root.state = "processing" }
        function onProcessError(error) { root.state = "error" }
        function onProcessFinished() { root.state = "finished" }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Scaling.ps_16
        spacing: Scaling.ps_6

        Text {
            id: title
            Layout.fillWidth: true
            text: root.titleStr
            color: Theme.textColor
            font.pixelSize: Theme.activationDescriptionPixelSize
            elide: Text.ElideRight
        }

        PSelectField {
            id: db1PathField
            objectName: "db1PathField"
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.topMargin: Scaling.ps_16
            text: root.dbCompare.db1Path
            buttonText: qsTr("Select Database")
            fieldNotSetmessage: qsTr("No path set")
            onButtonClicked: root.choosePath("db1Path")
        }

        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Compare with")
            color: Theme.textColor
            font.pixelSize: Theme.heading1PixelSize
        }

        PSelectField {
            id: db2PathField
            objectName: "db2PathField"
            Layout.fillWidth: true
            Layout.fillHeight: false
            text: root.dbCompare.db2Path
            buttonText: qsTr("Select Database")
            fieldNotSetmessage: qsTr("No path set")
            onButtonClicked: root.choosePath("db2Path")
        }

        Text {
            Layout.fillWidth: true
            Layout.topMargin: Scaling.ps_32
            horizontalAlignment: Text.AlignLeft
            text: qsTr("Report output location")
            color: Theme.textColor
            font.pixelSize: Theme.heading1PixelSize
        }

        PSelectField {
            id: outPathField
            objectName: "outPathField"
            Layout.fillWidth: true
            Layout.fillHeight: false
            text: root.dbCompare.outPath
            buttonText: qsTr("Select Path")
            fieldNotSetmessage: qsTr("No path set")
            onButtonClicked: root.choosePath("outPath")
        }

        PButton {
            id: compareButton
            objectName: "compareButton"
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: Scaling.ps_16
            text: qsTr("Compare")
            enabled: db1PathField.text !== "" && db2PathField.text !== "" && outPathField.text !== ""
            onClicked: root.dbCompare.startProcess()
        }

        ColumnLayout {
            id: progressLayout
            Layout.fillWidth: true
            Layout.topMargin: Scaling.ps_32
            Layout.leftMargin: Scaling.ps_32
            Layout.rightMargin: Scaling.ps_32

            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
                text: qsTr("Progress:")
                color: Theme.textColor
            }

            PProgressBar {
                id: progressBar
                objectName: "progressBar"
                Layout.fillWidth: true
                value: 0
                indeterminate: false
            }

            Text {
                id: processStateText
                objectName: "processStateText"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: Theme.areaColor
                text: ""
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: "transparent"
        }
    }

    FileDialog {
        id: fileDialog
        objectName: "fileDialog"

        // The path property of the runner that the dialog is choosing.
        property string field: ""

        selectExisting: false
        nameFilters: []
        folder: "file:///"
        onAccepted: root.pathChosen(field, fileUrl)
    }

    states: [
        State { name: "selectDB1Path" },
        State { name: "selectDB2Path" },
        State { name: "selectOutPath" },
        State {
            name: "processing"
            PropertyChanges { target: processStateText; text: qsTr("Comparing databases") }
            PropertyChanges { target: progressBar; indeterminate: true }
        },
        State {
            name: "finished"
            PropertyChanges { target: processStateText; text: qsTr("Report successfully generated"); color: "green" }
            PropertyChanges { target: progressBar; value: 1 }
        },
        State {
            name: "error"
            PropertyChanges { target: processStateText; text: qsTr("Process error"); color: "red" }
            PropertyChanges { target: progressBar; value: 1 }
        }
    ]
}
