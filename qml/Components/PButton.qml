import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import QtGraphicalEffects 1.12
import "../Theme"

// The one push button of the program: themed colours per state, an optional icon that is
// either swapped for its pressed look or tinted by colour overlays, and three corner shapes.
Button {
    id: root

    enum Type {
        Circle = 0,
        Rounded = 1,
        Normal = 2
    }

    property string iconPressed: ""
    property int fontSize: Theme.bodyPixelSize
    property color backgroundColor: Theme.backgroundColor
    property color borderColor: Theme.textColor
    property color textColor: Theme.textColor
    property color backgroundColorDisabled: "silver"
    property color borderColorDisabled: "gray"
    property color textColorDisabled: Theme.textColor
    property real opacityDisabled: Theme.disabledOpacity
    property color backgroundColorChecked: Theme.lightTintColor
    property color iconOverlayColorChecked: Theme.areaColor
    property color iconOverlayColor: Theme.cvGray
    property color backgroundColorPressed: Theme.areaColor
    property color borderColorPressed: Theme.textColor
    property color textColorPressed: Theme.highLightColor
    property bool useOverlay: false
    property int type: PButton.Type.Normal
    property alias iconComponent: iconImage

    background: Rectangle {
        id: buttonBackground
        color: root.backgroundColor
        border.width: 1
        border.color: root.borderColor
        radius: root.type === PButton.Type.Circle ? Math.max(root.width, root.height)
              : root.type === PButton.Type.Rounded ? 12 : 0
    }

    contentItem: RowLayout {
        spacing: root.spacing

        Item {
            id: iconBox
            objectName: "iconBox"
            visible: root.icon.source.toString() !== ""
            Layout.fillWidth: !buttonText.visible
            Layout.fillHeight: true
            Layout.minimumWidth: root.icon.width
            Layout.preferredWidth: root.icon.width
            implicitHeight: root.icon.height

            Image {
                id: iconImage
                anchors.centerIn: parent
                width: root.icon.width
                height: root.icon.height
                source: root.icon.source
                sourceSize.width: width
                sourceSize.height: height
                fillMode: Image.PreserveAspectFit
            }
            ColorOverlay {
                anchors.fill: iconImage
                source: iconImage
                color: root.iconOverlayColor
                visible: root.useOverlay
            }
            ColorOverlay {
                anchors.fill: iconImage
                source: iconImage
                color: root.iconOverlayColorChecked
                visible: root.useOverlay && root.checked
            }
            ColorOverlay {
                anchors.fill: iconImage
                source: iconImage
                color: "#FFFFFF"
                visible: root.useOverlay && root.pressed
            }
        }

        Text {
            id: buttonText
            objectName: "buttonText"
            visible: root.text !== ""
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: root.text
            color: root.textColor
            font.pixelSize: root.fontSize
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            wrapMode: Text.WordWrap
        }
    }

    // The first state whose condition holds is shown.
    states: [
        State {
            name: "disabled"
            when: !root.enabled
            PropertyChanges { target: buttonBackground; color: root.backgroundColorDisabled; border.color: root.borderColorDisabled }
            PropertyChanges { target: buttonText; color: root.textColorDisabled }
            PropertyChanges { target: iconImage; opacity: root.opacityDisabled }
        },
        State {
            name: "pressed"
            when: root.pressed
            PropertyChanges { target: buttonBackground; color: root.backgroundColorPressed; border.color: root.borderColorPressed }
            PropertyChanges { target: buttonText; color: root.textColorPressed }
            PropertyChanges { target: iconImage; source: root.useOverlay ? root.icon.source : root.iconPressed }
        },
        State {
            name: "checked"
            when: root.checkable && root.checked
            PropertyChanges { target: buttonBackground; color: root.backgroundColorChecked; border.color: root.borderColorPressed }
        }
    ]
}
