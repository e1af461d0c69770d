import QtQuick 2.12
import QtTest 1.12
import AppTools 1.0

// The main window as the program loads it: page stack navigation, the About page and
// the unit button of the bottom bar.
Item {
    id: root

    Component {
        id: namedPageComponent
        Item {
            property string name: "DecodeWarrantyCode"
        }
    }

    MeasureValue {
        id: amount
        value: 1500
    }

    SignalSpy {
        id: cycleSpy
        signalName: "unitsCicled"
    }

    LayoutWait {
        id: layout
        test: testCase
    }

    TestCase {
        id: testCase
        name: "MainWindow"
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

        function click(buttonName) {
            var button = findChild(window, buttonName)
            verify(button.visible, buttonName + " is visible")
            layout.click(button)
            tryCompare(stack, "busy", false)
        }

        function test_startsWithTheGrid() {
            compare(stack.depth, 1)
            compare(String(stack.currentItem).indexOf("ToolGrid"), 0)
            compare([window.width, window.height, window.minimumWidth, window.minimumHeight], [640, 525, 640, 525])
            // At the minimum size the three rows fit the window.
            var bar = findChild(window, "bottomBar")
            compare(bar.mapToItem(window.contentItem, 0, bar.height).y, window.height)
            verify(stack.height > 400)
        }

        function test_navigation_data() {
            return [
                { tag: "About, About, Home", clicks: ["aboutBtn", "aboutBtn", "homeBtn"], depths: [2, 3, 1] },
                { tag: "Home on the grid", clicks: ["homeBtn"], depths: [1] },
                { tag: "About, Home, About", clicks: ["aboutBtn", "homeBtn", "aboutBtn"], depths: [2, 1, 2] }
            ]
        }

        function test_navigation(data) {
            var depths = []
            for (var i = 0; i < data.clicks.length; ++i) {
                click(data.clicks[i])
                depths.push(stack.depth)
            }
            compare(depths, data.depths)
        }

        function test_aboutShowsIdentity() {
            click("aboutBtn")
            var grid = findChild(stack.currentItem, "identityGrid")
            verify(grid)
            var cells = []
            for (var i = 0; i < grid.children.length; ++i) {
                if (grid.children[i].text !== undefined)
                    cells.push(grid.children[i])
            }
            compare(cells.length, 8)
            compare(cells.slice(0, 7).map(function(cell) { return cell.text }),
                    ["Application name:", "PELKO Tools", "Version:", "2024.06.10-release",
                     "Organization:", "PELKO GmbH", "Organization Domain:"])

            var link = cells[7]
            compare(Qt.application.domain, "https://www.pelko.example")
            verify(link.text.indexOf("<a href=\"https://www.pelko.example\">https://www.pelko.example</a>") >= 0)
            mouseClick(link, link.width / 2, link.height / 2)
            compare(urlRecorder.lastUrl, "https://www.pelko.example")
        }

        function test_unitButtonOnlyOnServiceCodePage() {
            var unitButton = findChild(window, "conversionBtn")
            compare(unitButton.visible, false)
            stack.push(namedPageComponent)
            tryCompare(stack, "busy", false)
            compare(unitButton.visible, true)

            cycleSpy.target = AppContext.unitConv
            var before = amount.strValue
            click("conversionBtn")
            compare(cycleSpy.count, 1)
            verify(amount.strValue !== before)

            click("aboutBtn")
            compare(unitButton.visible, false)
            click("homeBtn")
            compare(stack.depth, 1)
            compare(unitButton.visible, false)
        }
    }
}
