import QtQuick 2.12
import QtTest 1.12
import AppTools 1.0
import "../shell"

// The test page of TEST builds: it loads with its buttons, table and date pickers, and each
// button reaches the object it names. The page is given the test's VIN decoder, which talks
// to the local HTTPS server, so no request leaves this machine.
Item {
    id: root
    width: 900
    height: 700

    readonly property string pageUrl: "qrc:/Pages/TestTools.qml"

    SignalSpy {
        id: successSpy
        target: testVinDecode
        signalName: "decodeSuccess"
    }

    SignalSpy {
        id: errorSpy
        target: testVinDecode
        signalName: "decodeError"
    }

    SignalSpy {
        id: compareStartedSpy
        target: AppContext.dbCompare
        signalName: "processStarted"
    }

    SignalSpy {
        id: compareErrorSpy
        target: AppContext.dbCompare
        signalName: "processError"
    }

    LayoutWait {
        id: layout
        test: testCase
    }

    TestCase {
        id: testCase
        name: "TestTools"
        when: windowShown

        function openPage() {
            var component = Qt.createComponent(root.pageUrl)
            compare(component.status, Component.Ready, component.errorString())
            var page = createTemporaryObject(component, root,
                                             { width: root.width, height: root.height, vinDecode: testVinDecode })
            verify(page)
            layout.waitUntilSettled(page)
            return page
        }

        function button(page, name) {
            var found = findChild(page, name)
            verify(found, name)
            return found
        }

        function decodeFixture(page) {
            vinServer.setReplyFixture(200, "decode_reply.json")
            successSpy.clear()
            mouseClick(button(page, "testVinDecodeButton"))
            successSpy.wait(5000)
        }

        function variables(model) {
            var list = []
            for (var row = 0; row < model.rowCount(); ++row)
                list.push(model.data(model.index(row, 0), 1))
            return list
        }

        function initTestCase() {
            logProbe.start()
        }

        function cleanup() {
            vinServer.clearRequests()
            testVinDecode.dataModel.sourceModel.clear()
            logProbe.clear()
        }

        function test_pageContent() {
            var page = openPage()
            var texts = ["test process", "test vin decode", "test sort vin decode", "test model"]
            var names = ["testProcessButton", "testVinDecodeButton", "testSortButton", "testModelButton"]
            for (var i = 0; i < names.length; ++i)
                compare(button(page, names[i]).text, texts[i])
            verify(findChild(page, "leftToDatePicker"))
            verify(findChild(page, "fromDatePicker"))
            verify(findChild(page, "rightToDatePicker"))
            var table = findChild(page, "testTable")
            verify(table)
            compare(table.model, testVinDecode.dataModel)
            // The table fills the page below the buttons.
            var buttons = findChild(page, "testButtons")
            verify(table.y >= buttons.y + buttons.height)
            verify(table.height > 100)
        }

        function test_vinDecodeButtonDecodesThePattern() {
            var page = openPage()
            decodeFixture(page)
            compare(vinServer.requestedPaths(), ["/api/vehicles/decodevin/5UXWX7C5*BA?format=json"])
            var table = findChild(page, "testTable")
            verify(table.model.rowCount() > 40)
            tryVerify(function () { return table.rows === table.model.rowCount() })
        }

        function test_sortButtonSortsDescending() {
            var page = openPage()
            decodeFixture(page)
            var model = findChild(page, "testTable").model
            mouseClick(button(page, "testSortButton"))
            var sorted = variables(model)
            verify(sorted.length > 40)
            for (var i = 1; i < sorted.length; ++i)
                verify(sorted[i - 1] >= sorted[i], sorted[i - 1] + " before " + sorted[i])
        }

        function test_modelButtonLogsTheFirstIndex() {
            var page = openPage()
            decodeFixture(page)
            logProbe.clear()
            mouseClick(button(page, "testModelButton"))
            var lines = logProbe.matching("QModelIndex(0,0")
            compare(lines.length, 1, logProbe.matching("").join("\n"))
        }

        function test_decodeErrorIsLogged() {
            var page = openPage()
            vinServer.setReply(404, "{\"Message\": \"not here\"}")
            errorSpy.clear()
            mouseClick(button(page, "testVinDecodeButton"))
            tryCompare(errorSpy, "count", 2, 5000)
            var codes = [errorSpy.signalArguments[0][0], errorSpy.signalArguments[1][0]]
            for (var i = 0; i < codes.length; ++i)
                compare(logProbe.matching("error: " + codes[i]).length, 1)
        }

        function test_processButtonRunsTheComparison() {
            verify(AppContext.dbCompare.available)
            var page = openPage()
            compare(page.dbCompare, AppContext.dbCompare)
            compareStartedSpy.clear()
            compareErrorSpy.clear()
            // No paths are stored in this fresh test home, so the program refuses its arguments.
            mouseClick(button(page, "testProcessButton"))
            compareStartedSpy.wait(5000)
            compareErrorSpy.wait(10000)
            compare(compareErrorSpy.signalArguments[0][0], DBCompare.EXITERROR)
        }
    }
}
