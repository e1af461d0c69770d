import QtQuick 2.12
import QtTest 1.12
import AppTools 1.0

// Every page of the build opened as a user opens it: a click on its tile in the real main
// window, at the smallest and at a large window size, then Home; and the About page. A
// page that prints a QML warning while it opens, lays itself out or closes fails here
// (the test set-up fails on every warning of a project document).
Item {
    id: root

    LayoutWait {
        id: layout
        test: testCase
    }

    TestCase {
        id: testCase
        name: "OpenPages"
        when: windowShown

        property var window: null
        property var stack: null

        function init() {
            var component = Qt.createComponent("qrc:/main.qml")
            compare(component.status, Component.Ready, component.errorString())
            window = createTemporaryObject(component, null)
            tryCompare(window, "visible", true)
            layout.waitUntilSettled(window.contentItem)
            stack = findChild(window, "mainStackView")
            verify(stack)
        }

        function tiles() {
            var layout = findChild(stack.currentItem, "toolGrid")
            verify(layout)
            var found = []
            for (var i = 0; i < layout.children.length; ++i) {
                if (layout.children[i].imagePressed !== undefined)
                    found.push(layout.children[i])
            }
            return found
        }

        // Transitions end, then the window lays its items out.
        function settle() {
            tryCompare(stack, "busy", false)
            layout.waitUntilSettled(window.contentItem)
        }

        function resizeTo(size) {
            window.width = size[0]
            window.height = size[1]
            settle()
        }

        // A TEST build lists every tool.
        function test_gridListsEveryTool() {
            compare(AppContext.toolsModel.rowCount(), 5)
            compare(tiles().length, AppContext.toolsModel.rowCount())
        }

        function test_tilePage_data() {
            var rows = []
            var pages = ["DecodeWarrantyCode", "ReportProcesser", "DatabaseCompare", "VinDecode", "TestTools"]
            for (var row = 0; row < pages.length; ++row) {
                rows.push({ tag: pages[row] + ", smallest window", row: row, page: pages[row],
                            size: [640, 525], resized: [900, 700] })
                rows.push({ tag: pages[row] + ", large window", row: row, page: pages[row],
                            size: [1280, 1000], resized: [640, 525] })
            }
            return rows
        }

        function test_tilePage(data) {
            resizeTo(data.size)
            var tile = tiles()[data.row]
            verify(tile, "tile " + data.row)
            var name = tile.name
            mouseClick(tile)
            settle()
            compare(stack.depth, 2)
            compare(String(stack.currentItem).indexOf(data.page + "_QMLTYPE"), 0, String(stack.currentItem))
            if (stack.currentItem.titleStr !== undefined)
                compare(stack.currentItem.titleStr, name)
            // The window is resized while the page is shown, then the page is closed.
            resizeTo(data.resized)
            mouseClick(findChild(window, "homeBtn"))
            settle()
            compare(stack.depth, 1)
        }

        function test_aboutPage() {
            mouseClick(findChild(window, "aboutBtn"))
            settle()
            compare(stack.depth, 2)
            verify(findChild(stack.currentItem, "identityGrid"))
            resizeTo([1280, 1000])
            mouseClick(findChild(window, "homeBtn"))
            settle()
            compare(stack.depth, 1)
        }
    }
}
