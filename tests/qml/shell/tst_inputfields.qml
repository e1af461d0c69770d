import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.12
import "qrc:/Components"
import "qrc:/Theme"

// PTextField's validation underline and its context menu, PSelectField's unset look and
// PMenu's disabled entries.
Item {
    id: root
    width: 500
    height: 400

    Component {
        id: fieldComponent
        PTextField {
            x: 20
            y: 20
            width: 300
            validator: RegExpValidator { regExp: /[A-Z]{3}[0-9]{2}/ }
        }
    }

    Component {
        id: pasteFieldComponent
        PTextField {
            property var requests: []
            x: 20
            y: 20
            width: 300
            handlesPaste: true
            onPasteRequested: requests = requests.concat([pasted])
        }
    }

    Component {
        id: selectComponent
        PSelectField {
            x: 20
            y: 20
            width: 400
            height: 40
        }
    }

    Component {
        id: menuComponent
        PMenu {
            Action { text: "Enabled" }
            Action { text: "Disabled"; enabled: false }
        }
    }

    ClipboardReader {
        id: clipboard
    }

    SelectionSource {
        id: selection
        test: testCase
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    RegExpValidator {
        id: otherVersion
        regExp: /\d[^0-9A-Za-z]$/
    }

    QtObject {
        id: colorHelper
        property color value
    }

    TestCase {
        id: testCase
        name: "InputFields"
        when: windowShown

        function hex(color) {
            colorHelper.value = color
            return String(colorHelper.value)
        }

        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i))
        }

        function test_underlineFollowsValidator_data() {
            return [
                { tag: "intermediate", typed: "AB", underline: true, color: "#ff3333" },
                { tag: "acceptable", typed: "ABC12", underline: true, color: "silver" },
                { tag: "nothing typed", typed: "", underline: true, color: "#ff3333" },
                { tag: "intermediate without underline", typed: "AB", underline: false, color: "#ff3333" },
                { tag: "acceptable without underline", typed: "ABC12", underline: false, color: "silver" }
            ]
        }

        function test_underlineFollowsValidator(data) {
            var field = createTemporaryObject(fieldComponent, root, { showUndeline: data.underline })
            mouseClick(field)
            verify(field.activeFocus)
            typeText(data.typed)
            compare(field.text, data.typed)
            var underline = findChild(field, "underline")
            compare(underline.visible, data.underline)
            compare(hex(underline.color), hex(data.color))
        }

        // Selects the middle word with a double click, opens the menu with a right click
        // and chooses the action: the menu acts on the selection made before it opened.
        function test_menuActsOnSavedSelection_data() {
            return [
                { tag: "Copy", action: 1, text: "alpha beta gamma", clipboard: "beta" },
                { tag: "Cut", action: 0, text: "alpha  gamma", clipboard: "beta" },
                { tag: "Paste", action: 2, text: "alpha PASTED gamma", clipboard: "PASTED" }
            ]
        }

        function test_menuActsOnSavedSelection(data) {
            var field = createTemporaryObject(fieldComponent, root, { validator: null, text: "alpha beta gamma" })
            tryVerify(function() { return clipboard.put("PASTED") })
            var word = field.positionToRectangle(8)
            mouseDoubleClickSequence(field, word.x, word.y + word.height / 2)
            compare(field.selectedText, "beta")

            mouseClick(field, word.x, word.y + word.height / 2, Qt.RightButton)
            var menu = findChild(field, "contextMenu")
            tryCompare(menu, "opened", true)
            compare(menu.itemAt(data.action).text, data.tag)
            mouseClick(menu.itemAt(data.action))
            tryCompare(menu, "visible", false)

            compare(field.text, data.text)
            compare(clipboard.read(), data.clipboard)
            verify(field.activeFocus)
        }

        function test_pasteWithoutSelectionInsertsAtCursor() {
            var field = createTemporaryObject(fieldComponent, root, { validator: null, text: "ABC" })
            tryVerify(function() { return clipboard.put("12") })
            mouseClick(field, field.width - 5, field.height / 2)
            compare(field.cursorPosition, 3)
            mouseClick(field, field.width - 5, field.height / 2, Qt.RightButton)
            var menu = findChild(field, "contextMenu")
            tryCompare(menu, "opened", true)
            mouseClick(menu.itemAt(2))
            tryCompare(menu, "visible", false)
            compare(field.text, "ABC12")
        }

        // A field that handles pastes itself pastes nothing on its own: every way of pasting
        // hands over the text, the clipboard's or, for a middle click, the primary
        // selection's, with the cursor where the click landed. What the form puts in with
        // pasteText() is one edit that Ctrl+Z takes back.
        function test_handledPaste_data() {
            return [
                { tag: "Ctrl+V", way: "Ctrl+V" },
                { tag: "Shift+Insert", way: "Shift+Insert" },
                { tag: "menu", way: "menu" },
                { tag: "middle click", way: "middle click" }
            ]
        }

        function test_handledPaste(data) {
            var field = createTemporaryObject(pasteFieldComponent, root, { text: "AB CD" })
            var end = field.positionToRectangle(5)
            mouseClick(field, end.x + 20, end.y + end.height / 2)
            verify(field.activeFocus)
            keyClick(Qt.Key_Home)
            if (data.way === "middle click") {
                selection.skipUnlessSupported()
                tryVerify(function() { return selection.put(" x\ty ") })
                mouseClick(field, end.x + 20, end.y + end.height / 2, Qt.MiddleButton)
                verify(field.activeFocus)
            } else {
                tryVerify(function() { return clipboard.put(" x\ty ") })
                if (data.way === "Ctrl+V") {
                    keyClick(Qt.Key_V, Qt.ControlModifier)
                } else if (data.way === "Shift+Insert") {
                    keyClick(Qt.Key_Insert, Qt.ShiftModifier)
                } else {
                    keyClick(Qt.Key_End)
                    mouseClick(field, end.x + 20, end.y + end.height / 2, Qt.RightButton)
                    var menu = findChild(field, "contextMenu")
                    tryCompare(menu, "opened", true)
                    mouseClick(menu.itemAt(2))
                    tryCompare(menu, "visible", false)
                }
            }
            compare(field.requests, [" x\ty "])
            compare(field.text, "AB CD")
            var at = data.way === "Ctrl+V" || data.way === "Shift+Insert" ? 0 : 5
            compare(field.cursorPosition, at)
            verify(field.pasteText("XY"))
            compare(field.text, at === 0 ? "XYAB CD" : "AB CDXY")
            compare(field.cursorPosition, at + 2)
            keySequence(StandardKey.Undo)
            compare(field.text, "AB CD")
        }

        // The validator judges the text that the paste leaves, not the steps in between.
        function test_pasteTextJudgesTheResult_data() {
            return [
                { tag: "over a part", from: 0, to: 1, pasted: "5", taken: true, text: "5-" },
                { tag: "a letter", from: 0, to: 1, pasted: "X", taken: false, text: "7-" },
                { tag: "over all", from: 0, to: 2, pasted: "3+", taken: true, text: "3+" },
                { tag: "too long", from: 2, to: 2, pasted: "9", taken: false, text: "7-" },
                { tag: "nothing", from: 0, to: 2, pasted: "", taken: false, text: "7-" }
            ]
        }

        function test_pasteTextJudgesTheResult(data) {
            var field = createTemporaryObject(pasteFieldComponent, root)
            field.validator = otherVersion
            mouseClick(field)
            typeText("7-")
            compare(field.text, "7-")
            field.select(data.from, data.to)
            compare(field.pasteText(data.pasted), data.taken)
            compare(field.text, data.text)
            verify(field.acceptableInput)
            compare(field.validator, otherVersion)
        }

        function test_selectFieldUnsetLook_data() {
            return [
                { tag: "unset", text: "", message: undefined, shown: "No folder set", red: true },
                { tag: "unset with own message", text: "", message: "No file set", shown: "No file set", red: true },
                { tag: "set", text: "/home/user/reports", message: undefined, shown: "/home/user/reports", red: false }
            ]
        }

        function test_selectFieldUnsetLook(data) {
            var field = createTemporaryObject(selectComponent, root)
            if (data.message !== undefined)
                field.fieldNotSetmessage = data.message
            field.text = data.text
            compare(field.textField.text, data.shown)
            compare(hex(field.textField.color), hex(data.red ? "red" : Theme.textColor))
            compare(hex(findChild(field, "valueFrame").border.color), hex(data.red ? "red" : Theme.textColor))
        }

        function test_selectFieldButton() {
            var field = createTemporaryObject(selectComponent, root, { text: "/tmp", buttonText: "Choose" })
            var spy = createTemporaryQmlObject("import QtTest 1.12; SignalSpy { signalName: 'buttonClicked' }", root)
            spy.target = field
            compare(field.buttonField.text, "Choose")
            mouseClick(field.buttonField)
            compare(spy.count, 1)
        }

        function test_menuDisabledEntry() {
            var menu = createTemporaryObject(menuComponent, root)
            menu.open()
            tryCompare(menu, "opened", true)
            var enabled = menu.itemAt(0)
            var disabled = menu.itemAt(1)
            compare(enabled.contentItem.opacity, 1)
            compare(disabled.contentItem.opacity, 0.3)
            compare(hex(disabled.background.color), hex("silver"))
            compare(hex(enabled.background.color), hex("transparent"))
            verify(enabled.width >= 200 && enabled.height >= 40)
            menu.close()
        }
    }
}
