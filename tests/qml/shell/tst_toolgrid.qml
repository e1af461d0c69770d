import QtQuick 2.12
import QtTest 1.12
import AppTools 1.0
import "qrc:/Pages"
import "qrc:/Theme"

// The tool grid of a TEST build: its column formula, the tiles' looks and what a click
// asks of the main page stack.
Item {
    id: root
    width: 1300
    height: 700

    // Stands in for the main window's page stack, which the grid reaches by this id; it
    // records each push so that pages which do not exist yet can still be asked for.
    QtObject {
        id: mainStackView
        property var pushes: []
        function push(url, properties) {
            pushes.push({ url: url, properties: properties })
            return null
        }
    }

    Component {
        id: gridComponent
        ToolGrid {
            width: 640
            height: 500
        }
    }

    QtObject {
        id: colorHelper
        property color value
    }

    LayoutWait {
        id: layout
        test: testCase
    }

    TestCase {
        id: testCase
        name: "ToolGrid"
        when: windowShown

        function hex(color) {
            colorHelper.value = color
            return String(colorHelper.value)
        }

        function tilesOf(grid) {
            var layout = findChild(grid, "toolGrid")
            var tiles = []
            for (var i = 0; i < layout.children.length; ++i) {
                if (layout.children[i].imagePressed !== undefined)
                    tiles.push(layout.children[i])
            }
            return tiles
        }

        function createGrid(properties) {
            var grid = createTemporaryObject(gridComponent, root, properties)
            verify(grid)
            layout.waitUntilSettled(grid)
            return grid
        }

        function test_columns_data() {
            return [
                { tag: "640", width: 640, columns: 3 },
                { tag: "811", width: 811, columns: 3 },
                { tag: "812", width: 812, columns: 4 },
                { tag: "1011", width: 1011, columns: 4 },
                { tag: "1012", width: 1012, columns: 5 },
                { tag: "1300", width: 1300, columns: 6 }
            ]
        }

        function test_columns(data) {
            var grid = createGrid({ width: data.width })
            var tiles = tilesOf(grid)
            compare(findChild(grid, "toolGrid").columns, data.columns)
            compare(tiles.length, 5)
            for (var i = 0; i < tiles.length; ++i) {
                var column = i % data.columns
                var row = Math.floor(i / data.columns)
                compare([tiles[i].width, tiles[i].height], [200, 200])
                compare(tiles[i].x, tiles[column].x, "tile " + i + " is in column " + column)
                compare(tiles[i].y, tiles[row * data.columns].y, "tile " + i + " is in row " + row)
                if (row > 0)
                    verify(tiles[i].y >= tiles[0].y + 200)
            }
        }

        function test_tileClickOpensPage_data() {
            return [
                { tag: "service code", row: 0, name: "Decode Service Code", page: "qrc:/Pages/DecodeWarrantyCode.qml" },
                { tag: "reports", row: 1, name: "W358 Reports Processor", page: "qrc:/Pages/ReportProcesser.qml" },
                { tag: "database compare", row: 2, name: "AC Database compare", page: "qrc:/Pages/DatabaseCompare.qml" },
                { tag: "VIN", row: 3, name: "VIN Decode", page: "qrc:/Pages/VinDecode.qml" },
                { tag: "test page", row: 4, name: "Test Tool", page: "qrc:/Pages/TestTools.qml" }
            ]
        }

        function test_tileClickOpensPage(data) {
            var grid = createGrid({})
            var tile = tilesOf(grid)[data.row]
            compare(tile.name, data.name)
            mainStackView.pushes = []
            var logLine = "DEBUG:Opening tool page: " + data.page
            var logged = logReader.countLines(logLine)
            mouseClick(tile)
            compare(logReader.countLines(logLine), logged + 1)
            compare(mainStackView.pushes.length, 1)
            compare(mainStackView.pushes[0].url, data.page)
            compare(mainStackView.pushes[0].properties, { titleStr: data.name })
        }

        function test_tileLooks() {
            var grid = createGrid({})
            var tile = tilesOf(grid)[0]
            var image = tile.contentItem.children[0].children[0]
            compare(String(image.source), "qrc:/Images/Icons/certificate.svg")
            compare(hex(tile.background.color), hex("white"))

            mouseMove(tile, tile.width / 2, tile.height / 2)
            tryCompare(tile, "hovered", true)
            compare(hex(tile.background.color), hex(Theme.cvLightGray))

            mousePress(tile)
            var pressed = { background: hex(tile.background.color), image: String(image.source) }
            mouseRelease(tile)
            compare(pressed.background, hex(Theme.areaColor))
            compare(pressed.image, "qrc:/Images/Icons/certificate_pressed.svg")
            mouseMove(root, root.width - 5, root.height - 5)
            tryCompare(tile, "hovered", false)
            compare(hex(tile.background.color), hex("white"))
        }

        function test_scrollsOnlyVertically() {
            var grid = createGrid({ height: 300 })
            var flickable = grid.children[0].contentItem
            compare(flickable.contentWidth, flickable.width)
            verify(flickable.contentHeight > grid.height)
            mouseWheel(grid, grid.width / 2, grid.height / 2, 0, -360)
            tryVerify(function() { return flickable.contentY > 0 })
            compare(flickable.contentX, 0)
        }
    }
}
