import QtQuick 2.12
import QtQuick.Window 2.12
import AppTools 1.0

// Reads the system clipboard the way a user's paste would, and fills it like a copy.
TextInput {
    visible: false

    property int claims: 0

    function read() {
        text = ""
        paste()
        return text
    }

    // Puts the value on the clipboard and tells whether it arrived. Test input is made
    // inside the program and carries no X server time, so the program's last known time
    // can be older than another client's clipboard change, and the server then refuses
    // the program's copies; every call renames the window, whose property change brings
    // a fresh server time. Use it as tryVerify(function() { return clipboard.put(...) }).
    function put(value) {
        Window.window.title = "clipboard claim " + (++claims)
        AppContext.clipboard.copyToClipboard(value)
        return read() === value
    }
}
