import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import QtGraphicalEffects 1.12
import "../"
import "../../Theme"

// The service's remarks on a decoded VIN, one coloured entry per remark, with a toggle per
// type (information, warning, error) that hides or shows its entries. Each toggle shows
// the type flag of the list's filter model, so it stays right when the list is made again.
Item {
    id: root

    property color infoColor: Theme.areaColor
    property color warningColor: "#FC8417"
    property color errorColor: "#CE0809"
    property color infoLightColor: Theme.lightTintColor
    property color warningLightColor: "#FEE7A2"
    property color errorLightColor: "#EB9D9D"
    property alias listView: list

    function typeColor(type, info, warning, error) {
        return type === "Info" ? info : type === "Warning" ? warning : error
    }

    function typeIcon(type) {
        return typeColor(type, "qrc:/Images/Icons/info.svg", "qrc:/Images/Icons/warning.svg",
                         "qrc:/Images/Icons/error.svg")
    }

    // A filter toggle: checked while its type is shown. The check follows the model's flag;
    // a click asks the model to flip it.
    component TypeToggle: PButton {
        property bool shown: true

        signal toggleRequested()

        Layout.preferredHeight: 35
        checkable: true
        checked: shown
        useOverlay: true
        iconComponent.sourceSize.width: 32
        iconComponent.sourceSize.height: 32
        onToggled: {
            toggleRequested()
            checked = Qt.binding(function () { return shown })
        }
    }

    ColumnLayout {
        anchors.fill: parent

        RowLayout {
            objectName: "filterBar"
            Layout.alignment: Qt.AlignRight
            Layout.preferredHeight: 35
            Layout.fillHeight: false

            TypeToggle {
                objectName: "infoToggle"
                icon.source: "qrc:/Images/Icons/info.svg"
                iconOverlayColorChecked: root.infoColor
                shown: list.model ? list.model.infosEnabled : true
                onToggleRequested: list.model.toggleInfos()
            }
            TypeToggle {
                objectName: "warningToggle"
                icon.source: "qrc:/Images/Icons/warning.svg"
                iconOverlayColorChecked: root.warningColor
                shown: list.model ? list.model.warningsEnabled : true
                onToggleRequested: list.model.toggleWarnings()
            }
            TypeToggle {
                objectName: "errorToggle"
                icon.source: "qrc:/Images/Icons/error.svg"
                iconOverlayColorChecked: root.errorColor
                shown: list.model ? list.model.errorsEnabled : true
                onToggleRequested: list.model.toggleErrors()
            }
        }

        ListView {
            id: list
            objectName: "warningsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: Scaling.ps_4

            delegate: Rectangle {
                objectName: "warningEntry"

                readonly property var entry: model.row
                readonly property string typeText: entry ? entry[1] : ""

                width: ListView.view.width
                height: content.implicitHeight
                border.width: 1
                color: root.typeColor(typeText, root.infoLightColor, root.warningLightColor, root.errorLightColor)

                RowLayout {
                    id: content
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: Scaling.ps_4
                    anchors.rightMargin: Scaling.ps_4

                    Item {
                        // The entry is as high as its message, which sets the icon's size.
                        readonly property int side: Math.min(messageText.implicitHeight - Scaling.ps_12, 24)

                        Layout.alignment: Qt.AlignVCenter
                        Layout.preferredWidth: side
                        Layout.preferredHeight: side

                        Image {
                            id: typeImage
                            objectName: "typeIcon"
                            anchors.fill: parent
                            source: root.typeIcon(typeText)
                            sourceSize.width: 24
                            sourceSize.height: 24
                        }
                        ColorOverlay {
                            anchors.fill: typeImage
                            source: typeImage
                            color: root.typeColor(typeText, root.infoColor, root.warningColor, root.errorColor)
                        }
                    }

                    Text {
                        id: messageText
                        objectName: "message"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignLeft
                        padding: Scaling.ps_12
                        wrapMode: Text.WordWrap
                        text: entry ? entry[2] : ""
                    }

                    Text {
                        objectName: "code"
                        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                        text: "(" + (entry ? entry[0] : "") + ")"
                    }
                }
            }
        }
    }
}
