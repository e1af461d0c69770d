import QtQuick 2.12
import QtTest 1.12
import "qrc:/Components"
import "qrc:/Theme"

Item {
    id: root
    width: 640
    height: 480

    property var userDate

    Component {
        id: pickerComponent
        PDatePicker {
            x: 300
            y: 400
            textStr: "From Date:"
        }
    }

    Component {
        id: boundPickerComponent
        PDatePicker {
            x: 300
            y: 400
            date: root.userDate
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
        name: "PDatePicker"
        when: windowShown

        function hex(color) {
            colorHelper.value = color
            return String(colorHelper.value)
        }

        function openPicker(picker) {
            var tip = findChild(picker, "calendarTip")
            layout.click(findChild(picker, "dateBox"))
            tryCompare(tip, "opened", true)
            return tip
        }

        function test_freshPicker() {
            var picker = createTemporaryObject(pickerComponent, root)
            var box = findChild(picker, "dateBox")
            compare(findChild(picker, "dateText").text, "")
            compare(box.width, 50)
            compare(box.border.width, 1)
            compare(picker.height, picker.children[0].height)
        }

        function test_openingMarksTheBox() {
            var picker = createTemporaryObject(boundPickerComponent, root)
            root.userDate = new Date(2024, 0, 31)
            compare(findChild(picker, "dateText").text, "1/31/24")
            openPicker(picker)
            var box = findChild(picker, "dateBox")
            compare(picker.state, "selecting")
            compare(box.border.width, 3)
            tryCompare(box.border, "color", Theme.areaColor)
            compare(findChild(picker, "dateText").text, "")
            keyClick(Qt.Key_Escape)
        }

        function test_select() {
            var picker = createTemporaryObject(pickerComponent, root)
            var spy = createTemporaryQmlObject("import QtTest 1.12; SignalSpy { signalName: 'dateSelected' }", root)
            spy.target = picker
            var tip = openPicker(picker)
            findChild(picker, "calendar").selectedDate = new Date(2024, 5, 10)
            mouseClick(findChild(picker, "selectButton"))

            tryCompare(tip, "visible", false)
            compare(picker.state, "selected")
            compare(findChild(picker, "dateText").text, "6/10/24")
            compare(findChild(picker, "dateBox").border.width, 1)
            compare(spy.count, 1)
            var chosen = spy.signalArguments[0][0]
            compare(chosen.getFullYear(), 2024)
            compare(chosen.getMonth(), 5)
            compare(chosen.getDate(), 10)
        }

        // Escape leaves the picker's states: the box shows its user's binding again, or
        // nothing when no one sets the date (an earlier "Select" is then forgotten).
        function test_escape_data() {
            return [
                { tag: "user binding", component: boundPickerComponent, shown: "3/5/23" },
                { tag: "no binding", component: pickerComponent, shown: "" }
            ]
        }

        function test_escape(data) {
            root.userDate = new Date(2023, 2, 5)
            var picker = createTemporaryObject(data.component, root)
            var tip = openPicker(picker)
            findChild(picker, "calendar").selectedDate = new Date(2024, 5, 10)
            mouseClick(findChild(picker, "selectButton"))
            tryCompare(tip, "visible", false)

            tip = openPicker(picker)
            keyClick(Qt.Key_Escape)
            tryCompare(tip, "visible", false)
            compare(picker.state, "")
            compare(findChild(picker, "dateBox").border.width, 1)
            compare(findChild(picker, "dateText").text, data.shown)
        }

        function test_calendarRange_data() {
            var year = new Date().getFullYear()
            return [
                { tag: "before the range", chosen: new Date(year - 150, 5, 1), expected: new Date(year - 100, 0, 1) },
                { tag: "first day", chosen: new Date(year - 100, 0, 1), expected: new Date(year - 100, 0, 1) },
                { tag: "last day", chosen: new Date(year + 100, 0, 1), expected: new Date(year + 100, 0, 1) },
                { tag: "after the range", chosen: new Date(year + 100, 0, 2), expected: new Date(year + 100, 0, 1) }
            ]
        }

        function test_calendarRange(data) {
            var picker = createTemporaryObject(pickerComponent, root)
            openPicker(picker)
            var calendar = findChild(picker, "calendar")
            calendar.selectedDate = data.chosen
            compare(calendar.selectedDate.toDateString(), data.expected.toDateString())
            keyClick(Qt.Key_Escape)
        }
    }
}
