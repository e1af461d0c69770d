import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import "../Theme"

// One square tile of the tool grid: icon, tool name and description.
Button {
    id: root

    property string name: qsTr("Tool Name")
    property string description: qsTr("Tool Description")
    property string image: ""
    property string imagePressed: ""
    property color backgroundColorDisabled: "silver"
    property color borderColorDisabled: "gray"
    property color textColorDisabled: Theme.textColor
    property real opacityDisabled: Theme.disabledOpacity
    property color backgroundColorPressed: Theme.areaColor
    property color borderColorPressed: Theme.textColor
    property color textColorPressed: Theme.highLightColor
    property color backgroundColorHovered: Theme.cvLightGray

    padding: 10
    verticalPadding: 10
    horizontalPadding: 10

    background: Rectangle {
        id: background
        color: "white"
        border.color: Theme.textColor
    }

    contentItem: Item {
        ColumnLayout {
            anchors.fill: parent

            Image {
                id: toolImage
                source: root.image
                Layout.preferredWidth: 64
                Layout.preferredHeight: 64
                Layout.alignment: Qt.AlignHCenter
                sourceSize.width: width
                sourceSize.height: height
                fillMode: Image.PreserveAspectFit
            }
            Text {
                id: itemName
                text: root.name
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font.pixelSize: Theme.bodyPixelSize
            }
            Text {
                id: itemDescription
                text: root.description
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.WordWrap
                font.pixelSize: Theme.bodyDescriptionPixelSize
            }
        }
    }

    // The first state whose condition holds is shown.
    states: [
        State {
            name: "disabled"
            when: !root.enabled
            PropertyChanges { target: background; color: root.backgroundColorDisabled; border.color: root.borderColorDisabled }
            PropertyChanges { target: itemName; color: root.textColorDisabled }
            PropertyChanges { target: itemDescription; color: root.textColorDisabled }
            PropertyChanges { target: toolImage; opacity: root.opacityDisabled }
        },
        State {
            name: "pressed"
            when: root.pressed || (root.checkable && root.checked)
            PropertyChanges { target: background; color: root.backgroundColorPressed; border.color: root.borderColorPressed }
            PropertyChanges { target: itemName; color: root.textColorPressed }
            PropertyChanges { target: itemDescription; color: root.textColorPressed }
            PropertyChanges { target: toolImage; source: root.imagePressed }
        },
        State {
            name: "hovered"
            when: root.hovered
            PropertyChanges { target: background; color: root.backgroundColorHovered }
        }
    ]
}
