import QtQml 2.12
import AppTools 1.0

// Main document of the signal tests: creates the application context (and with it the log),
// starts processing the report folder when one is given, logs "tick N" lines without pause,
// and takes a while to go when the engine is destroyed, so that a signal can arrive then.
QtObject {
    id: root

    property int tick: 0

    property Timer ticker: Timer {
        interval: 1
        repeat: true
        running: true
        onTriggered: {
            for (var i = 0; i < 20; ++i)
                console.log("tick " + root.tick++)
        }
    }

    Component.onCompleted: {
        var folder = Qt.application.arguments[2]
        var proc = AppContext.reportsProc
        if (folder) {
            proc.reportsPath = folder
            proc.startProcessing()
        }
    }

    Component.onDestruction: {
        console.log("shutting down")
        var end = Date.now() + 400
        while (Date.now() < end) {}
        console.log("shut down")
    }
}
