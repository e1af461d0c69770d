import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls 1.4 as C1
import QtQuick.Controls.Styles 1.4 as C1Styles
import QtQuick.Layouts 1.12
import QtQuick.Dialogs 1.3
import AppTools 1.0
import "../Components"
import "../Components/VinDecode"
import "../Theme"

// The VIN tool: a VIN and an optional model year are sent to the vehicle-information
// service; while the request runs a busy indicator and "Stop Request" show; the outcome is
// one error text or two tabs, the decoded variables as a table that can be sorted,
// searched, copied and saved as CSV, and the service's remarks with type filters. All
// inputs live in the decoder object, which keeps them in the settings.
Item {
    id: root

    property string titleStr: ""
    // The decoder the page works with; the program's own unless a test hands in another.
    property QtObject vinDecode: AppContext.vinDecode

    function saveAccepted(fileUrl) {
        vinDecode.lastUsedCsvExpFolder = FilePathUrl.localPath(fileUrl)
        if (vinDecode.exportToCsv(fileUrl)) {
            messageDialog.title = qsTr("Export Sucessful")
            messageDialog.text = qsTr("Export to CSV file completed")
            messageDialog.icon = StandardIcon.Information
        } else {
            messageDialog.title = qsTr("Errors during export")
            messageDialog.text = qsTr("Failed to export CSV file")
            messageDialog.icon = StandardIcon.Critical
        }
        messageDialog.open()
    }

    Connections {
        target: root.vinDecode
        function onDecodeError(error) {
            root.state = "errorSingle"
            console.log("[VINDECODE] decode error:", error)
        }
        function onDecodeSuccess() { root.state = "successSingle" }
        function onRequestStarted() { root.state = "startSingle" }
    }

    RowLayout {
        id: titleRow
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Scaling.ps_16

        Text {
            objectName: "title"
            Layout.fillWidth: true
            text: root.titleStr
            color: Theme.textColor
            font.pixelSize: Theme.activationDescriptionPixelSize
            elide: Text.ElideRight
        }
    }

    SwipeView {
        id: inputArea
        anchors.top: titleRow.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Scaling.ps_16
        anchors.rightMargin: Scaling.ps_16
        anchors.topMargin: Scaling.ps_12
        height: inputColumn.implicitHeight
        interactive: false
        clip: true

        ColumnLayout {
            id: inputColumn

            GridLayout {
                columns: 2
                Layout.fillWidth: true

                Text {
                    Layout.row: 0
                    Layout.column: 0
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                    Layout.minimumWidth: 50
                    horizontalAlignment: Text.AlignRight
                    font.pixelSize: Theme.fieldPixelSize
                    color: Theme.textColor
                    text: qsTr("VIN:")
                }
                PTextField {
                    id: vinField
                    objectName: "vinField"
                    Layout.row: 0
                    Layout.column: 1
                    Layout.fillWidth: true
                    text: root.vinDecode.vin
                    placeholderText: qsTr("Input a VIN...")
                    inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhDigitsOnly
                    validator: RegExpValidator { regExp: root.vinDecode.regexExpr }
                    // Blanks and lower case are cleaned where they are typed or pasted; a
                    // paste is judged as its cleaned text.
                    cleansInput: true

                    onTextChanged: {
                        root.state = ""
                        cleanUp()
                        root.vinDecode.vin = text
                    }
                }
                Text {
                    objectName: "vinErrorText"
                    Layout.row: 1
                    Layout.column: 1
                    Layout.minimumWidth: 50
                    visible: !vinField.acceptableInput
                    font.pixelSize: Theme.bodyPixelSize
                    color: "red"
                    text: qsTr("The input VIN is not a valid VIN")
                }

                ColumnLayout {
                    Layout.row: 2
                    Layout.column: 0
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                    spacing: 0

                    Text {
                        Layout.alignment: Qt.AlignRight
                        Layout.minimumWidth: 50
                        horizontalAlignment: Text.AlignRight
                        font.pixelSize: Theme.fieldPixelSize
                        color: Theme.textColor
                        text: qsTr("Model Year:")
                    }
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.minimumWidth: 50
                        horizontalAlignment: Text.AlignHCenter
                        font.pixelSize: Scaling.ps_12
                        color: Theme.cvLightGray
                        text: qsTr("(optional)")
                    }
                }
                PTextField {
                    id: modelYearField
                    objectName: "modelYearField"
                    Layout.row: 2
                    Layout.column: 1
                    Layout.fillWidth: true
                    text: root.vinDecode.modelYear
                    placeholderText: qsTr("Input a Model Year...")
                    inputMethodHints: Qt.ImhDigitsOnly
                    validator: RegExpValidator { regExp: /^$|\d{4}/ }
                    onTextChanged: root.vinDecode.modelYear = text
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignRight

                PButton {
                    id: requestButton
                    objectName: "requestButton"
                    text: qsTr("Request Decode")
                    enabled: modelYearField.acceptableInput && vinField.acceptableInput
                    onClicked: root.vinDecode.decode(vinField.text, modelYearField.text)
                }
                PButton {
                    id: stopButton
                    objectName: "stopButton"
                    text: qsTr("Stop Request")
                    visible: false
                    enabled: modelYearField.acceptableInput && vinField.acceptableInput
                    onClicked: root.vinDecode.stopDecode()
                }
            }
        }
    }

    StackLayout {
        id: resultArea
        objectName: "resultArea"
        anchors.top: inputArea.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Scaling.ps_12
        currentIndex: 0

        Item {
            Label {
                objectName: "hintText"
                anchors.fill: parent
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
                color: Theme.areaColor
                text: qsTr("Enter a valid VIN and an optional Model Year to retrive decoded informations")
            }
        }

        Item {
            Label {
                objectName: "errorText"
                anchors.fill: parent
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
                color: "red"
                text: qsTr("Something went wrong during the request, please retry.")
            }
        }

        Item {
            C1.TabView {
                id: tabView
                objectName: "tabView"
                anchors.fill: parent

                C1.Tab {
                    objectName: "resultsTab"
                    title: qsTr("Results")

                    PVinDecodeDataTable {
                        id: dataTable
                        objectName: "dataTable"
                        anchors.fill: parent
                        anchors.margins: Scaling.ps_4
                        model: root.vinDecode.dataModel
                        filterRegex: root.vinDecode.lastUsedFilter
                        headerData: function (section, orientation, role) {
                            return root.vinDecode.dataModel
                                    ? root.vinDecode.dataModel.headerData(section, orientation, role) : ""
                        }
                        onFilteRegexChanged: root.vinDecode.lastUsedFilter = filterText
                        onCopyClicked: AppContext.clipboard.copyToClipboard(text)
                        onCopyAllClicked: AppContext.clipboard.copyToClipboard(root.vinDecode.dataToCsv())
                        onSaveToFileClicked: saveDialog.open()
                    }
                }

                C1.Tab {
                    id: warningsTab
                    objectName: "warningsTab"

                    readonly property QtObject counts: root.vinDecode.warningsModel.sourceModel

                    title: qsTr("Info") + " (" + counts.infoCount + ")" + " / "
                           + qsTr("Warnings") + " (" + counts.warningCount + ")" + " / "
                           + qsTr("Errors") + " (" + counts.errorCount + ")"

                    PVinWarningsModel {
                        objectName: "warningsView"
                        anchors.fill: parent
                        anchors.margins: Scaling.ps_4
                        listView.clip: true
                        listView.model: root.vinDecode.warningsModel
                    }
                }

                style: C1Styles.TabViewStyle {
                    frameOverlap: 0
                    frame: Rectangle {
                        color: "white"
                        border.width: 1
                    }
                    tab: Rectangle {
                        color: styleData.selected ? Theme.areaColor : "white"
                        border.color: styleData.selected ? "black" : "lightgray"
                        implicitWidth: Math.max(tabTitle.width + Scaling.ps_24, 80)
                        implicitHeight: Math.min(tabTitle.height + 4, 50)

                        Text {
                            id: tabTitle
                            anchors.centerIn: parent
                            text: styleData.title
                            font.pixelSize: Scaling.ps_16
                            color: styleData.selected ? "white" : "black"
                        }
                    }
                }
            }
        }

        Item {
            PBusyIndicator {
                objectName: "busyIndicator"
                anchors.centerIn: parent
                width: 64
                height: 64
            }
        }
    }

    MessageDialog {
        id: messageDialog
        objectName: "messageDialog"
        standardButtons: StandardButton.Ok
    }

    FileDialog {
        id: saveDialog
        objectName: "saveDialog"
        selectExisting: false
        nameFilters: ["CSV files (*.csv)"]
        // Opens where the last export went; that location is stored as a local path.
        folder: FilePathUrl.folderUrl(root.vinDecode.lastUsedCsvExpFolder)
        onAccepted: root.saveAccepted(fileUrl)
    }

    // The first state whose condition holds is shown; the signals set the state by name.
    states: [
        State {
            name: "startSingle"
            PropertyChanges { target: resultArea; currentIndex: 3 }
            PropertyChanges { target: requestButton; visible: false }
            PropertyChanges { target: stopButton; visible: true }
        },
        State {
            name: "errorSingle"
            PropertyChanges { target: resultArea; currentIndex: 1 }
        },
        State {
            name: "successSingle"
            PropertyChanges { target: resultArea; currentIndex: 2 }
        }
    ]
}
