import QtQuick 2.12
import QtQuick.Controls 2.12
import "../Theme"

// The single-line input of every form: an underline that turns red while the validator
// rejects the text, and a Cut/Copy/Paste menu that acts on the selection the user made
// before the menu took the focus.
TextField {
    id: root

    property int pixelSize: Theme.myInputTextPixelSize
    property bool showUndeline: true
    property color backgroundColor: "white"

    font.pixelSize: pixelSize
    placeholderText: qsTr("Type something...")
    selectByMouse: true
    color: Theme.textColor

    QtObject {
        id: priv
        property int savedSelectionStart: 0
        property int savedSelectionEnd: 0
        property bool contextMenuOpened: false
    }

    background: Rectangle {
        color: root.backgroundColor

        Rectangle {
            id: underline
            objectName: "underline"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.buttonBorderColor
            visible: root.showUndeline
        }
    }

    states: State {
        name: "error"
        when: !root.acceptableInput
        PropertyChanges { target: underline; color: Qt.lighter("red", 1.2) }
    }

    onActiveFocusChanged: {
        if (priv.contextMenuOpened)
            root.select(priv.savedSelectionStart, priv.savedSelectionEnd)
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        preventStealing: true
        onClicked: contextMenu.popup()
        onPressAndHold: {
            if (mouse.source === Qt.MouseEventNotSynthesized)
                contextMenu.popup()
        }
    }

    PMenu {
        id: contextMenu
        objectName: "contextMenu"

        onAboutToShow: {
            priv.savedSelectionStart = root.selectionStart
            priv.savedSelectionEnd = root.selectionEnd
            priv.contextMenuOpened = true
        }
        onAboutToHide: {
            priv.contextMenuOpened = false
            root.forceActiveFocus()
        }

        Action {
            text: qsTr("Cut")
            onTriggered: root.cut()
        }
        Action {
            text: qsTr("Copy")
            onTriggered: root.copy()
        }
        Action {
            text: qsTr("Paste")
            onTriggered: root.paste()
        }
    }
}
