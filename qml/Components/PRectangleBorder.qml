import QtQuick 2.12

// Draws a border of chosen widths over its parent: one width for all edges, or one per edge.
Item {
    id: root

    property bool commonBorder: true
    property int lBorderwidth: 0
    property int rBorderwidth: 0
    property int tBorderwidth: 0
    property int bBorderwidth: 0
    property string borderColor: "white"
    property int commonBorderWidth: 1

    readonly property int topWidth: commonBorder ? commonBorderWidth : tBorderwidth
    readonly property int bottomWidth: commonBorder ? commonBorderWidth : bBorderwidth
    readonly property int leftWidth: commonBorder ? commonBorderWidth : lBorderwidth
    readonly property int rightWidth: commonBorder ? commonBorderWidth : rBorderwidth

    anchors.fill: parent
    z: 10

    Rectangle {
        objectName: "topEdge"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: root.topWidth
        color: root.borderColor
    }
    Rectangle {
        objectName: "bottomEdge"
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: root.bottomWidth
        color: root.borderColor
    }
    Rectangle {
        objectName: "leftEdge"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: root.topWidth
        anchors.bottomMargin: root.bottomWidth
        width: root.leftWidth
        color: root.borderColor
    }
    Rectangle {
        objectName: "rightEdge"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: root.topWidth
        anchors.bottomMargin: root.bottomWidth
        width: root.rightWidth
        color: root.borderColor
    }
}
