import QtQuick 2.12
import QtQuick.Controls 2.12
import AppTools 1.0
import "../Theme"

// The single-line input of every form: an underline that turns red while the validator
// rejects the text, and a Cut/Copy/Paste menu that acts on the selection the user made
// before the menu took the focus. A form that must treat pasted text before the validator
// sees it sets handlesPaste: Ctrl+V, Shift+Insert, the menu's "Paste" and a middle click
// (the primary selection, pasted where the click lands) then emit pasteRequested() with
// the text instead of pasting, and the form puts what it makes of it in with pasteText().
TextField {
    id: root

    property int pixelSize: Theme.myInputTextPixelSize
    property bool showUndeline: true
    property color backgroundColor: "white"
    property bool handlesPaste: false

    signal pasteRequested(string pasted)

    // The clipboard's text, as a paste would insert it.
    function clipboardText() {
        clipboardReader.text = ""
        clipboardReader.paste()
        return clipboardReader.text
    }

    function userPaste() {
        if (handlesPaste)
            pasteRequested(clipboardText())
        else
            paste()
    }

    // The text the field would hold with pasted in place of the selection, or at the cursor.
    function textWith(pasted) {
        return text.slice(0, selectionStart) + pasted + text.slice(selectionEnd)
    }

    // Whether the validator (the field's own unless one is given) lets candidate in as the
    // field's whole text: an intermediate text is let in, an invalid one is taken back.
    function letsIn(candidate, validator) {
        judge.validator = validator !== undefined ? validator : root.validator
        judge.text = ""
        judge.insert(0, candidate)
        var taken = judge.text === candidate
        judge.validator = null
        return taken
    }

    // Puts pasted in place of the selection, or at the cursor, when the validator (as in
    // letsIn) lets the resulting text in, and tells whether it did. It is one edit, which
    // Ctrl+Z takes back whole, and the steps before it stay in the undo history; the cursor
    // ends after it.
    function pasteText(pasted, validator) {
        var start = selectionStart
        var end = selectionEnd
        if (pasted === "" || !letsIn(textWith(pasted), validator))
            return false
        // A move of the cursor closes the undo step before the paste.
        if (text.length > 0)
            cursorPosition = cursorPosition === 0 ? text.length : 0
        // The text between the two steps is no one's to judge. With the insertion first it
        // is longer than the text before and after, so the forms' handlers, which act on an
        // empty text and on one of a single character, never see it as such.
        var own = root.validator
        root.validator = null
        insert(end, pasted)
        remove(start, end)
        root.validator = own
        cursorPosition = start + pasted.length
        return true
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
            pasteRequested(clipboardText())
        }
    }

    TextInput {
        id: clipboardReader
        visible: false
    }

    TextInput {
        id: judge
        visible: false
    }

    onActiveFocusChanged: {
        if (priv.contextMenuOpened)
            root.select(priv.savedSelectionStart, priv.savedSelectionEnd)
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: root.handlesPaste ? Qt.RightButton | Qt.MiddleButton : Qt.RightButton
        preventStealing: true
        onClicked: {
            if (mouse.button === Qt.RightButton)
                contextMenu.popup()
        }
        onPressAndHold: {
            if (mouse.button === Qt.RightButton && mouse.source === Qt.MouseEventNotSynthesized)
                contextMenu.popup()
        }
        // A middle click pastes the primary selection where it lands, as the field itself
        // would.
        onPressed: {
            if (mouse.button !== Qt.MiddleButton)
                return
            root.forceActiveFocus(Qt.MouseFocusReason)
            root.cursorPosition = root.positionAt(mouse.x, mouse.y)
        }
        onReleased: {
            if (mouse.button === Qt.MiddleButton)
                root.pasteRequested(AppContext.clipboard.selectionText())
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
