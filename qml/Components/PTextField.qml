import QtQuick 2.12
import QtQuick.Controls 2.12
import "../Theme"

// The single-line input of every form: an underline that turns red while the validator
// rejects the text, and a Cut/Copy/Paste menu that acts on the selection the user made
// before the menu took the focus. A form that must treat pasted text before the validator
// sees it sets handlesPaste: Ctrl+V, Shift+Insert and the menu's "Paste" then emit
// pasteRequested() instead of pasting, and the form reads the text with clipboardText().
TextField {
    id: root

    property int pixelSize: Theme.myInputTextPixelSize
    property bool showUndeline: true
    property color backgroundColor: "white"
    property bool handlesPaste: false

    signal pasteRequested()

    // The clipboard's text, as a paste would insert it.
    function clipboardText() {
        clipboardReader.text = ""
        clipboardReader.paste()
        return clipboardReader.text
    }

    function userPaste() {
        if (handlesPaste)
            pasteRequested()
        else
            paste()
    }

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

    Keys.onPressed: {
        if (handlesPaste && event.matches(StandardKey.Paste)) {
            event.accepted = true
            pasteRequested()
        }
    }

    TextInput {
        id: clipboardReader
        visible: false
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
            onTriggered: root.userPaste()
        }
    }
}
