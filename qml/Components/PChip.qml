import QtQuick 2.12
import "../Theme"

// A small pill-shaped label that copies its text on a click, like PText.
Item {
    id: root

    property string text: ""
    property string textColor: "white"
    property string color: Theme.areaColor

    implicitWidth: label.implicitWidth + Scaling.ps_12
    implicitHeight: label.implicitHeight + Scaling.ps_4

    Rectangle {
        anchors.fill: parent
        color: root.color
        radius: root.width
    }

    // The label fills the chip so that the whole pill reacts to the pointer.
    PText {
        id: label
        anchors.fill: parent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: Theme.bodyDescriptionPixelSize
        color: root.textColor
        text: root.text
    }
}
