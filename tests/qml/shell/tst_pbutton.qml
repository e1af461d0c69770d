import QtQuick 2.12
import QtTest 1.12
import "qrc:/Components"
import "qrc:/Theme"

Item {
    id: root
    width: 400
    height: 300

    Component {
        id: buttonComponent
        PButton {
            x: 20
            y: 20
            width: 120
            height: 60
            text: "Go"
        }
    }

    QtObject {
        id: colorHelper
        property color value
    }

    TestCase {
        name: "PButton"
        when: windowShown

        function hex(color) {
            colorHelper.value = color
            return String(colorHelper.value)
        }

        function createButton(properties, iconSource) {
            var button = createTemporaryObject(buttonComponent, root, properties)
            verify(button)
            if (iconSource !== undefined)
                button.icon.source = iconSource
            return button
        }

        function test_radiusByType_data() {
            return [
                { tag: "circle", type: PButton.Type.Circle, radius: 60 },
                { tag: "rounded", type: PButton.Type.Rounded, radius: 12 },
                { tag: "normal", type: PButton.Type.Normal, radius: 0 }
            ]
        }

        function test_radiusByType(data) {
            var button = createButton({ width: 40, height: 60, type: data.type })
            compare(button.background.radius, data.radius)
        }

        function test_defaultTypeIsNormal() {
            compare(createButton({}).type, PButton.Type.Normal)
        }

        // The first state whose condition holds decides the colours. The button's own
        // colours are blue (border) and green (text) so that the base look is told apart
        // from the theme colours of the states.
        function test_statePrecedence_data() {
            return [
                { tag: "disabled over pressed and checked", enabled: false, checked: true, hold: true,
                  background: "silver", border: "gray", text: Theme.textColor },
                { tag: "pressed over checked", enabled: true, checked: true, hold: true,
                  background: Theme.areaColor, border: Theme.textColor, text: Theme.highLightColor },
                { tag: "checked", enabled: true, checked: true, hold: false,
                  background: Theme.lightTintColor, border: Theme.textColor, text: "green" },
                { tag: "base", enabled: true, checked: false, hold: false,
                  background: Theme.backgroundColor, border: "blue", text: "green" }
            ]
        }

        function test_statePrecedence(data) {
            var button = createButton({ enabled: data.enabled, checkable: true, borderColor: "blue", textColor: "green" })
            if (data.checked && data.enabled) {
                // A user checks a checkable button by clicking it.
                mouseClick(button)
                verify(button.checked)
            } else {
                button.checked = data.checked
            }
            if (data.hold)
                mousePress(button)
            var seen = {
                background: hex(button.background.color),
                border: hex(button.background.border.color),
                text: hex(findChild(button, "buttonText").color)
            }
            if (data.hold)
                mouseRelease(button)
            compare(seen.background, hex(data.background))
            compare(seen.border, hex(data.border))
            compare(seen.text, hex(data.text))
        }

        function test_disabledImageOpacity() {
            var button = createButton({ enabled: false }, "qrc:/Images/Icons/home.png")
            compare(button.iconComponent.opacity, Theme.disabledOpacity)
        }

        function test_pressedImage_data() {
            return [
                { tag: "swapped for the pressed icon", iconPressed: "qrc:/Images/Icons/home_pressed.png",
                  useOverlay: false, held: "qrc:/Images/Icons/home_pressed.png" },
                { tag: "no pressed icon shows nothing", iconPressed: "", useOverlay: false, held: "" },
                { tag: "overlay keeps the icon", iconPressed: "qrc:/Images/Icons/home_pressed.png",
                  useOverlay: true, held: "qrc:/Images/Icons/home.png" }
            ]
        }

        function test_pressedImage(data) {
            var button = createButton({ iconPressed: data.iconPressed, useOverlay: data.useOverlay },
                                      "qrc:/Images/Icons/home.png")
            mousePress(button)
            var held = String(button.iconComponent.source)
            mouseRelease(button)
            compare(held, data.held)
            compare(String(button.iconComponent.source), "qrc:/Images/Icons/home.png")
        }

        function test_contentVisibility_data() {
            return [
                { tag: "icon only", text: "", icon: "qrc:/Images/Icons/home.png", iconShown: true, textShown: false },
                { tag: "text only", text: "Open", icon: "", iconShown: false, textShown: true },
                { tag: "icon and text", text: "Open", icon: "qrc:/Images/Icons/home.png", iconShown: true, textShown: true }
            ]
        }

        function test_contentVisibility(data) {
            var button = createButton({ text: data.text }, data.icon)
            compare(findChild(button, "iconBox").visible, data.iconShown)
            compare(findChild(button, "buttonText").visible, data.textShown)
        }
    }
}
