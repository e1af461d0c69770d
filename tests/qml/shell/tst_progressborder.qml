import QtQuick 2.12
import QtTest 1.12
import "qrc:/Components"

// PProgressBar's two modes and PRectangleBorder's edge widths.
Item {
    id: root
    width: 640
    height: 480

    Component {
        id: barComponent
        PProgressBar {
            x: 20
            y: 20
            width: 404
        }
    }

    Component {
        id: frameComponent
        Rectangle {
            x: 20
            y: 100
            width: 200
            height: 100
            color: "black"
            PRectangleBorder {}
        }
    }

    TestCase {
        name: "ProgressAndBorder"
        when: windowShown

        function test_determinateFill() {
            var bar = createTemporaryObject(barComponent, root, { value: 0.25 })
            var filled = findChild(bar, "filledBlock")
            compare(bar.contentItem.width, 400)
            compare(filled.width, 100)
            verify(filled.visible)
            verify(!findChild(bar, "movingBlock").visible)
        }

        function test_indeterminateRuns() {
            var bar = createTemporaryObject(barComponent, root)
            bar.indeterminate = true
            var moving = findChild(bar, "movingBlock")
            verify(moving.visible)
            verify(!findChild(bar, "filledBlock").visible)
            compare(moving.width, 100)
            // The block enters from the left and moves on to the right.
            var start = moving.x
            tryVerify(function() { return moving.x > start + 50 }, 10000)
            bar.indeterminate = false
            verify(!moving.visible)
        }

        function test_borderWidths_data() {
            return [
                { tag: "defaults", props: {}, top: 1, bottom: 1, left: 1, right: 1, color: "#ffffff" },
                { tag: "common width 3", props: { commonBorderWidth: 3, borderColor: "red" },
                  top: 3, bottom: 3, left: 3, right: 3, color: "#ff0000" },
                { tag: "bottom line only", props: { commonBorder: false, bBorderwidth: 1 },
                  top: 0, bottom: 1, left: 0, right: 0, color: "#ffffff" },
                { tag: "per edge", props: { commonBorder: false, lBorderwidth: 2, rBorderwidth: 4, tBorderwidth: 5, bBorderwidth: 6 },
                  top: 5, bottom: 6, left: 2, right: 4, color: "#ffffff" }
            ]
        }

        function test_borderWidths(data) {
            var frame = createTemporaryObject(frameComponent, root)
            var border = frame.children[0]
            for (var key in data.props)
                border[key] = data.props[key]
            compare(border.z, 10)
            compare(border.width, frame.width)
            var top = findChild(border, "topEdge")
            var bottom = findChild(border, "bottomEdge")
            var left = findChild(border, "leftEdge")
            var right = findChild(border, "rightEdge")
            compare([top.height, bottom.height, left.width, right.width],
                    [data.top, data.bottom, data.left, data.right])
            compare([top.y, bottom.y, left.x, right.x],
                    [0, frame.height - data.bottom, 0, frame.width - data.right])
            // The side edges run between the top and bottom edges.
            compare([left.y, left.height], [data.top, frame.height - data.top - data.bottom])
            compare([top.width, bottom.width], [frame.width, frame.width])
            compare(String(right.color), data.color)
        }
    }
}
