import QtQuick 2.12
import QtTest 1.12
import "qrc:/Theme"

TestCase {
    name: "Theme"

    function test_effectiveValues_data() {
        return [
            { tag: "brand", value: Theme.brand, expected: Theme.brandPELKO },
            { tag: "areaColor", value: Theme.areaColor, expected: "#002f6c" },
            { tag: "backgroundColor", value: Theme.backgroundColor, expected: "#ffffff" },
            { tag: "textColor", value: Theme.textColor, expected: "#0d0d0d" },
            { tag: "lightTintColor", value: Theme.lightTintColor, expected: "#f8fcff" },
            { tag: "highLightColor", value: Theme.highLightColor, expected: "#ffffff" },
            { tag: "Scaling.ps_16", value: Scaling.ps_16, expected: 16 },
            { tag: "Scaling.x_800", value: Scaling.x_800, expected: 800 },
            { tag: "topBarPixelSize", value: Theme.topBarPixelSize, expected: 30 },
            { tag: "myInputTextPixelSize", value: Theme.myInputTextPixelSize, expected: 21 }
        ]
    }

    function test_effectiveValues(data) {
        compare(String(data.value), String(data.expected))
    }
}
