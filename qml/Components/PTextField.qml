import QtQuick 2.12
import QtQuick.Controls 2.12
import AppTools 1.0
import "../Theme"

// The single-line input of every form: an underline that turns red while the validator
// rejects the text, and a Cut/Copy/Paste menu that acts on the selection the user made
// before the menu took the focus.
// A field that cleans its input (cleansInput) drops blanks and raises lower case in what
// is typed, before the field sees it, and in what is pasted, which is judged as the
// cleaned text; the cursor and the undo history stay as for the capitals typed.
// A form that must treat pasted text itself sets handlesPaste instead: every way of
// pasting then emits pasteRequested() with the text, and the form puts what it makes of
// it in with pasteText().
// Ctrl+V, Shift+Insert, the menu's "Paste" and a middle click (the primary selection,
// pasted where the click lands) take the same road; a paste goes over the selection the
// field shows, or at the cursor.
TextField {
    id: root

    property int pixelSize: Theme.myInputTextPixelSize
    property bool showUndeline: true
    property color backgroundColor: "white"
    property bool handlesPaste: false
    property bool cleansInput: false

    signal pasteRequested(string pasted)

    // The clipboard's text, as a paste would insert it.
    function clipboardText() {
        clipboardReader.text = ""
        clipboardReader.paste()
        return clipboardReader.text
    }

    function userPaste() {
        if (priv.ownPaste)
            takePaste(clipboardText())
        else
            paste()
    }

    function takePaste(pasted) {
        if (cleansInput)
            pasteText(cleaner.clean(pasted))
        else
            pasteRequested(pasted)
    }

    // The selection the field shows, as [start, end]. Right after Ctrl+Z selectionStart
    // and selectionEnd can still hold the cursor of before, while the cursor and the
    // selection's anchor that the input method is told are those on screen.
    function shownSelection() {
        var anchor = inputMethodQuery(Qt.ImAnchorPosition, undefined)
        return [Math.min(anchor, cursorPosition), Math.max(anchor, cursorPosition)]
    }

    // Whether the validator lets candidate in as the field's whole text: an intermediate
    // text is let in, an invalid one is taken back.
    function letsIn(candidate) {
        judge.validator = root.validator
        judge.text = ""
        judge.insert(0, candidate)
        var taken = judge.text === candidate
        judge.validator = null
        return taken
    }

    // Puts pasted in place of the selection the field shows, or at the cursor, when the
    // validator lets the resulting text in, and tells whether it did. It is one edit, which
    // Ctrl+Z takes back whole, bringing the selection back; the steps before and after it
    // stay apart in the undo history. The cursor ends after it.
    function pasteText(pasted) {
        var range = shownSelection()
        var start = range[0]
        var end = range[1]
        if (pasted === "" || !letsIn(text.slice(0, start) + pasted + text.slice(end)))
            return false
        closeUndoStep()
        // The text between the two steps is no one's to judge. With the insertion first it
        // is longer than the text before and after, so the forms' handlers, which act on an
        // empty text and on one of a single character, never see it as such.
        var own = root.validator
        root.validator = null
        insert(end, pasted)
        remove(start, end)
        root.validator = own
        cursorPosition = start + pasted.length
        closeUndoStep()
        return true
    }

    // Ends the undo step of the edits before, so that the next edit made from code is
    // undone by itself, as Qt's own paste is: a move of the cursor ends it, and so does
    // clear() on the empty field. The selection shown stays.
    function closeUndoStep() {
        if (text.length === 0) {
            clear()
            return
        }
        var cursor = cursorPosition
        var anchor = inputMethodQuery(Qt.ImAnchorPosition, undefined)
        cursorPosition = cursor === 0 ? text.length : 0
        if (anchor !== cursor)
            select(anchor, cursor)
        else
            cursorPosition = cursor
    }

    // Cleans a text that came in neither typed nor pasted (set by a binding or from code),
    // the cursor after the same characters as before. The forms call it on every change.
    function cleanUp() {
        if (!cleansInput)
            return
        var clean = cleaner.clean(text)
        if (clean === text)
            return
        var at = cleaner.clean(text.slice(0, cursorPosition)).length
        text = clean
        cursorPosition = at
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
        readonly property bool ownPaste: root.handlesPaste || root.cleansInput
    }

    TypingCleaner {
        id: cleaner
        target: root
        enabled: root.cleansInput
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
        if (priv.ownPaste && event.matches(StandardKey.Paste)) {
            event.accepted = true
            takePaste(clipboardText())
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
        acceptedButtons: priv.ownPaste ? Qt.RightButton | Qt.MiddleButton : Qt.RightButton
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
                root.takePaste(AppContext.clipboard.selectionText())
        }
    }

    PMenu {
        id: contextMenu
        objectName: "contextMenu"

        // The selection is kept as select() takes it back, from its anchor to the cursor,
        // so that the cursor stays at the end where it was.
        onAboutToShow: {
            priv.savedSelectionStart = root.inputMethodQuery(Qt.ImAnchorPosition, undefined)
            priv.savedSelectionEnd = root.cursorPosition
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
