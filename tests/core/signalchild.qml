import QtQml 2.12
import QtQuick 2.12
import QtQuick.Window 2.12
import AppTools 1.0

// Main document of the signal tests: creates the application context (and with it the log),
// starts the work that the options after the document ask for, logs "tick N" lines without
// pause, and takes a while to go when the engine is destroyed, so that a signal can arrive
// then. Options:
//   --process <folder URL>     processes the report folder
//   --export-all <file URL>    exports all data into the file ("export started" once it runs)
//   --delete-all               deletes all report data ("deletion started" once it runs)
//   --window                   shows a window ("first frame" once its first frame is drawn)
QtObject {
    id: root

    property int tick: 0
    property Window window: null

    property Component windowMaker: Component {
        Window {
            property bool drawn: false
            width: 240
            height: 160
            color: "steelblue"
            // Keeps the focus where it is on a display that other tests share.
            flags: Qt.Window | Qt.WindowDoesNotAcceptFocus
            visible: true
            onFrameSwapped: {
                if (!drawn) {
                    drawn = true
                    console.log("first frame")
                }
            }
        }
    }

    property Timer ticker: Timer {
        interval: 1
        repeat: true
        running: true
        onTriggered: {
            for (var i = 0; i < 20; ++i)
                console.log("tick " + root.tick++)
        }
    }

    property Connections workLog: Connections {
        target: AppContext.reportsProc
        function onExportStarted(type) { console.log("export started") }
        function onDeleteAllDataStarted() { console.log("deletion started") }
    }

    function option(name) {
        var args = Qt.application.arguments
        var at = args.indexOf(name)
        return at < 0 ? undefined : (at + 1 < args.length ? args[at + 1] : "")
    }

    Component.onCompleted: {
        if (option("--window") !== undefined)
            window = windowMaker.createObject(root)
        var proc = AppContext.reportsProc
        var folder = option("--process")
        if (folder) {
            proc.reportsPath = folder
            proc.startProcessing()
        }
        var file = option("--export-all")
        if (file)
            proc.exportToFile(CReportExpEnums.EXP_CSV_ALL, file, "", "")
        if (option("--delete-all") !== undefined)
            proc.requestDeleteAllData()
    }

    Component.onDestruction: {
        console.log("shutting down")
        var end = Date.now() + 400
        while (Date.now() < end) {}
        console.log("shut down")
    }
}
