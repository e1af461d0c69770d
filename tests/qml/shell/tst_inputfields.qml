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

    QtObject {
        id: colorHelper
        property color value
    }

    TestCase {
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
