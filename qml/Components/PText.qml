import QtQuick 2.12
import QtQuick.Controls 2.12
import AppTools 1.0

// A value text that copies itself to the clipboard on a click, with a hint while hovered
// and a "Copy" context menu.
Text {
    id: root

    function copyText() {
        AppContext.clipboard.copyToClipboard(root.text)
    }

    MouseArea {
        id: hoverArea
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        onEntered: hoverTip.open()
        onExited: hoverTip.close()
    }

    MouseArea {
        id: pressArea
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: {
            hoverTip.close()
            copiedTip.open()
        }
        onClicked: root.copyText()
    }

    MouseArea {
        id: menuArea
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: contextMenu.popup()
        onPressAndHold: {
            if (mouse.source === Qt.MouseEventNotSynthesized)
                contextMenu.popup()
        }
    }

    ToolTip {
        id: hoverTip
        objectName: "hoverTip"
        text: qsTr("Click to copy text")
        timeout: 1000
        visible: false
    }

    ToolTip {
        id: copiedTip
        objectName: "copiedTip"
        text: qsTr("Copied to clipboard")
        timeout: 1000
        visible: false
    }

    PMenu {
        id: contextMenu
        objectName: "contextMenu"

        Action {
            text: qsTr("Copy")
            onTriggered: root.copyText()
        }
    }
}
