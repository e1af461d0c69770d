import QtQuick 2.12
import QtTest 1.12
import "qrc:/Components"

// PText and PChip copy their text to the clipboard on a click and from their menu.
Item {
    id: root
    width: 400
    height: 300

    Component {
        id: textComponent
        PText {
            x: 20
            y: 20
            text: "WVWZZZ1KZ6W612345"
        }
    }

    Component {
        id: chipComponent
        PChip {
            x: 20
            y: 20
            text: "R-1234yf"
        }
    }

    ClipboardReader {
        id: clipboard
    }

    TestCase {
        name: "CopyTexts"
        when: windowShown

        function chooseMenuAction(item, actionText) {
            mouseClick(item, item.width / 2, item.height / 2, Qt.RightButton)
            var menu = findChild(item, "contextMenu")
            tryCompare(menu, "opened", true)
            compare(menu.count, 1)
            var entry = menu.itemAt(0)
            compare(entry.text, actionText)
            mouseClick(entry)
            tryCompare(menu, "visible", false)
        }

        function test_copy_data() {
            return [
                { tag: "PText click", component: textComponent, menu: false, copied: "WVWZZZ1KZ6W612345" },
                { tag: "PText menu", component: textComponent, menu: true, copied: "WVWZZZ1KZ6W612345" },
                { tag: "PChip click", component: chipComponent, menu: false, copied: "R-1234yf" },
                { tag: "PChip menu", component: chipComponent, menu: true, copied: "R-1234yf" }
            ]
        }

        function test_copy(data) {
            var item = createTemporaryObject(data.component, root)
            tryVerify(function() { return clipboard.put("something else") })
            if (data.menu)
                chooseMenuAction(item, "Copy")
            else
                mouseClick(item)
            compare(clipboard.read(), data.copied)
        }

        function test_hoverHintTimesOut() {
            var text = createTemporaryObject(textComponent, root)
            var hint = findChild(text, "hoverTip")
            mouseMove(text, text.width / 2, text.height / 2)
            tryCompare(hint, "visible", true)
            compare(hint.text, "Click to copy text")
            // Shown for a second, then gone by itself while the pointer stays on the text.
            compare(hint.timeout, 1000)
            tryCompare(hint, "visible", false, 10000)
            mouseMove(root, 300, 250)
        }

        function test_pressSwapsHints() {
            var text = createTemporaryObject(textComponent, root)
            var hint = findChild(text, "hoverTip")
            var copied = findChild(text, "copiedTip")
            mouseMove(text, text.width / 2, text.height / 2)
            tryCompare(hint, "visible", true)
            mousePress(text)
            tryCompare(hint, "visible", false)
            compare(copied.visible, true)
            compare(copied.text, "Copied to clipboard")
            mouseRelease(text)
            mouseMove(root, 300, 250)
        }

    }
}
