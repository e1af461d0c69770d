import QtQuick 2.12
import QtQuick.Controls 2.12
import QtTest 1.12
import AppTools 1.0
import "qrc:/Pages"
import "qrc:/Components"
import "../../qml/shell"

// The service-code page as a user drives it: typing and pasting into the code field, the
// validators, "Decode", the record fading in, "Copy All" and the unit button.
Item {
    id: root
    width: 640
    height: 525

    // The bottom bar finds the current page through this id, as in the main window.
    StackView {
        id: mainStackView
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bottomBar.top
    }

    PBottomBar {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    Component {
        id: pageComponent
        DecodeWarrantyCode {
            titleStr: "Decode Service Code"
        }
    }

    ClipboardReader {
        id: clipboard
    }

    LayoutWait {
        id: layout
        test: testCase
    }

    MeasureValue {
        id: unitProbe
        value: 1000
    }

    SignalSpy {
        id: decodedSpy
        target: AppContext.warrantyCode
        signalName: "decodedData"
    }

    SignalSpy {
        id: errorSpy
        target: AppContext.warrantyCode
        signalName: "decodeError"
    }

    TestCase {
        id: testCase
        name: "DecodeWarrantyCode"
        when: windowShown

        property var page: null

        function init() {
            // Each test starts from a field that accepts anything, as after a fresh start.
            AppContext.warrantyCode.fieldChanged("Z")
            AppContext.warrantyCode.lastUsedKey = AppContext.warrantyCode.defaultKey
            setUnit("g")
            page = mainStackView.push(pageComponent)
            verify(page)
            tryCompare(mainStackView, "busy", false)
            decodedSpy.clear()
            errorSpy.clear()
        }

        function cleanup() {
            mainStackView.clear()
            page = null
        }

        function child(name) {
            var item = findChild(page, name)
            verify(item, name)
            return item
        }

        function setUnit(name) {
            for (var i = 0; i < 4 && !unitProbe.strValue.endsWith(" " + name); ++i)
                AppContext.unitConv.cicleUnits()
            verify(unitProbe.strValue.endsWith(" " + name))
        }

        function typeInto(field, text) {
            layout.click(field)
            verify(field.activeFocus)
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i))
        }

        function pasteInto(field, text) {
            clipboard.put(text)
            layout.click(field)
            keySequence(StandardKey.Paste)
        }

        function validCode(recovered, flags) {
            return testEncoder.encode(240610, "4B7KX", flags, recovered, 1180, AppContext.warrantyCode.defaultKey)
        }

        function decode(code) {
            child("warrantyCodeField").text = code
            layout.click(child("decodeButton"))
        }

        function test_pageName() {
            compare(page.name, "DecodeWarrantyCode")
            compare(child("title").text, "Decode Service Code")
            verify(findChild(bottomBar, "conversionBtn").visible)
        }

        function test_typingZeroSwitchesTheValidator() {
            var field = child("warrantyCodeField")
            var codeError = child("codeErrorText")
            typeInto(field, "0")
            compare(AppContext.warrantyCode.regexExpr.source,
                    "([0-9ABCDEFGHJKLMNPRSTUVWXYabcdefghjklmnprstuvwxy]{18}\\s*|^$)")
            verify(codeError.visible)
            // Lower case is accepted while typing and stands in capitals.
            typeInto(field, "abcdefghjk1234567")
            compare(field.text, "0ABCDEFGHJK1234567")
            verify(field.acceptableInput)
            verify(!codeError.visible)
            // A nineteenth symbol cannot be typed.
            keyClick("X")
            compare(field.text, "0ABCDEFGHJK1234567")
        }

        function test_otherVersionIsNotAcceptable() {
            var field = child("warrantyCodeField")
            typeInto(field, "7")
            verify(!field.acceptableInput)
            verify(child("codeErrorText").visible)
            layout.click(child("decodeButton"))
            compare(decodedSpy.count + errorSpy.count, 0)
        }

        function test_pasteIsCleaned_data() {
            return [
                { tag: "blanks and lower case", pasted: " 0ab cd\tef  12", text: "0ABCDEF12" },
                { tag: "a whole code", pasted: "", text: "" }
            ]
        }

        function test_pasteIsCleaned(data) {
            var code = validCode(1250, 13)
            var pasted = data.pasted !== "" ? data.pasted
                       : " " + code.substr(0, 6).toLowerCase() + " " + code.substr(6, 6) + "  " + code.substr(12).toLowerCase()
            var expected = data.text !== "" ? data.text : code
            var field = child("warrantyCodeField")
            pasteInto(field, pasted)
            compare(field.text, expected)
            if (data.text === "") {
                // The field kept the expression that accepts anything, so Decode runs.
                layout.click(child("decodeButton"))
                compare(decodedSpy.count, 1)
                compare(page.state, "displayData")
            }
        }

        function test_decodeNeedsAcceptableFields_data() {
            return [
                { tag: "empty key", code: "valid", key: "", keyError: true, codeError: false },
                { tag: "blank key is trimmed to empty", code: "valid", key: "   ", keyError: true, codeError: false },
                { tag: "code too short", code: "0ABC", key: "valid", keyError: false, codeError: true }
            ]
        }

        function test_decodeNeedsAcceptableFields(data) {
            var codeField = child("warrantyCodeField")
            var keyField = child("keyCodeField")
            codeField.text = data.code === "valid" ? validCode(1250, 13) : ""
            if (data.code !== "valid")
                typeInto(codeField, data.code)
            keyField.text = data.key === "valid" ? AppContext.warrantyCode.defaultKey : data.key
            compare(keyField.text, data.key.trim() === "" ? "" : AppContext.warrantyCode.defaultKey)
            compare(child("keyErrorText").visible, data.keyError)
            compare(child("codeErrorText").visible, data.codeError)
            layout.click(child("decodeButton"))
            compare(decodedSpy.count + errorSpy.count, 0)
            compare(page.state, "")
        }

        function test_recordFadesInAndEditingHidesIt() {
            var display = child("decodedDataLayout")
            verify(!display.visible)
            decode(validCode(1250, 13))
            compare(decodedSpy.count, 1)
            compare(page.state, "displayData")
            verify(display.visible)
            verify(display.opacity < 1)
            // A fade of one second; how long it takes on the clock depends on the frames the
            // machine draws.
            compare(child("animDecodedDataLayout").duration, 1000)
            tryCompare(display, "opacity", 1, 10000)
            compare(page.decodedData, decodedSpy.signalArguments[0][0])
            compare(findChild(display, "versionValue").text, "0")
            compare(findChild(display, "dateValue").text, "06/10/2024")
            compare(findChild(display, "vinValue").text, "4B7KX")
            compare(findChild(display, "recoveredValue").text, "1250 g")
            compare(findChild(display, "chargedValue").text, "1180 g")
            verify(findChild(display, "chargeChip").visible)
            verify(findChild(display, "recoveryChip").visible)
            verify(!findChild(display, "vacuumChip").visible)
            verify(!findChild(display, "noServiceChip").visible)
            verify(findChild(display, "r1234yfChip").visible)
            verify(!findChild(display, "r134aChip").visible)

            // Editing either field hides the record; the next one fades in again.
            typeInto(child("keyCodeField"), "X")
            compare(page.state, "")
            verify(!display.visible)
            child("resetKeyButton").clicked()
            decode(validCode(500, 0))
            verify(display.visible)
            verify(display.opacity < 1)
            tryCompare(display, "opacity", 1, 10000)
            verify(findChild(display, "noServiceChip").visible)
            verify(findChild(display, "r134aChip").visible)
            typeInto(child("warrantyCodeField"), "1")
            verify(!display.visible)
        }

        function test_decodeErrorText() {
            var code = validCode(1250, 13)
            // The check character lets about one wrong key in 32 through; try a few.
            for (var k = 0; k < 8 && errorSpy.count === 0; ++k) {
                child("keyCodeField").text = "NOT_THE_KEY" + k
                decode(code)
            }
            compare(errorSpy.count, 1)
            compare(page.state, "decodeError")
            verify(child("decodeTextError").visible)
            verify(!child("decodedDataLayout").visible)
            child("resetKeyButton").clicked()
            compare(page.state, "")
            verify(!child("decodeTextError").visible)
        }

        function test_keyField() {
            var keyField = child("keyCodeField")
            compare(keyField.text, AppContext.warrantyCode.defaultKey)
            compare(keyField.echoMode, TextInput.Password)
            // Every edit is trimmed and stored at once.
            keyField.text = ""
            typeInto(keyField, " AB ")
            compare(keyField.text, "AB")
            compare(AppContext.warrantyCode.lastUsedKey, "AB")
            keyField.text = ""
            pasteInto(keyField, "  MY KEY  ")
            compare(keyField.text, "MY KEY")
            compare(AppContext.warrantyCode.lastUsedKey, "MY KEY")
            layout.click(child("resetKeyButton"))
            compare(keyField.text, AppContext.warrantyCode.defaultKey)
            compare(AppContext.warrantyCode.lastUsedKey, AppContext.warrantyCode.defaultKey)
        }

        function test_copyAll() {
            decode(validCode(1250, 13))
            var display = child("decodedDataLayout")
            tryCompare(display, "opacity", 1, 10000)
            clipboard.put("something else")
            // No value reaches beyond the record's width at the window's smallest size.
            var kids = findChild(display, "dataGrid").children
            for (var i = 0; i < kids.length; ++i)
                verify(kids[i].x + kids[i].width <= display.width, kids[i].objectName)
            // Beside the values, where only the record's own menu answers.
            var area = findChild(display, "copyAllArea")
            mouseClick(area, 5, 5, Qt.RightButton)
            var menu = findChild(display, "copyAllMenu")
            tryCompare(menu, "opened", true)
            compare(menu.count, 1)
            compare(menu.itemAt(0).text, "Copy All")
            mouseClick(menu.itemAt(0))
            tryCompare(menu, "visible", false)
            compare(clipboard.read(), "Code Version: 0\nDate: 06/10/2024\nRecovered Refrigerant: 1250 g\n"
                                      + "Charged Refrigerant: 1180 g\nVIN (Last 5): 4B7KX\n"
                                      + "Service Type: Charge,Recovery\nRefrigerant Type: R-1234yf")
        }

        function test_unitButtonConvertsTheAmounts() {
            setUnit("kg")
            decode(validCode(1250, 13))
            var recovered = findChild(child("decodedDataLayout"), "recoveredValue")
            compare(recovered.text, "1.25 kg")
            layout.click(findChild(bottomBar, "conversionBtn"))
            compare(recovered.text, "44 oz")
            compare(page.state, "displayData")
            compare(decodedSpy.count, 1)
        }
    }
}
