import QtQuick 2.12
import QtQuick.Window 2.12

// Makes a text the system's primary selection (X11) the way a user does: by selecting all
// of it with the mouse in an editor of its own, line ends and tabs too. A second editor
// beside it reads the selection back with a middle click, as any other program would paste
// it. Put it where nothing of the test lies beneath.
Row {
    // The TestCase whose mouse functions are used.
    property var test
    property int claims: 0

    spacing: 4

    TextEdit {
        id: source
        width: 180
        height: 24
        clip: true
        font.pixelSize: 8
        selectByMouse: true
    }

    TextEdit {
        id: reader
        width: 60
        height: 24
        clip: true
        font.pixelSize: 8
    }

    // Ends the test as skipped where the platform has no primary selection (Windows, the
    // offscreen platform): there a middle click pastes nothing.
    function skipUnlessSupported() {
        if (!primarySelection)
            test.skip("no primary selection on this platform, so a middle click pastes nothing")
    }

    // Selects the value with the mouse and tells whether it arrived as the selection. As
    // with the clipboard, the program's last known X server time can be older than another
    // client's claim; every call renames the window for a fresh one. Use it as
    // tryVerify(function() { return selection.put(...) }).
    function put(value) {
        Window.window.title = "selection claim " + (++claims)
        source.text = value
        test.mouseDrag(source, 1, 1, source.width - 2, source.height - 2)
        reader.text = ""
        test.mouseClick(reader, 1, 1, Qt.MiddleButton)
        return reader.text === value
    }
}
