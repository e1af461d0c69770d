import QtQuick 2.12
import QtTest 1.12

// Warns on purpose: check.sh expects each warning to fail the function in which it came.
Item {
    id: root

    // A name that does not exist, read once while the document loads.
    property int loadWarning: noSuchName.value

    Component {
        id: loopComponent
        Item {
            width: height + 1
            height: width + 1
        }
    }

    TestCase {
        name: "Warnings"
        when: windowShown

        function test_a_loadWarningFailsTheFirstFunction() {
            verify(true)
        }

        function test_b_bindingLoop() {
            verify(createTemporaryObject(loopComponent, root))
        }

        function test_c_consoleWarning() {
            console.warn("a warning of the test's own document")
        }

        function test_d_debugOutputIsFine() {
            console.log("qrc:/main.qml is only named in a debug message")
            verify(true)
        }
    }
}
