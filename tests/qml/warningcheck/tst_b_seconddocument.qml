import QtQuick 2.12
import QtTest 1.12
import AppTools 1.0

// The second document makes the program's context anew, which installs the program's
// message handler over the check's; a warning right after must still fail.
Item {
    property int tools: AppContext.toolsModel.rowCount()

    TestCase {
        name: "SecondDocument"
        when: windowShown

        function test_clean() {
            verify(tools > 0)
        }

        function test_consoleWarning() {
            console.warn("a warning after the program's context was made anew")
        }
    }
}
