import QtQuick 2.12
import AppTools 1.0

// Reads the system clipboard the way a user's paste would, and fills it like a copy.
TextInput {
    visible: false

    function read() {
        text = ""
        paste()
        return text
    }
    function put(value) {
        AppContext.clipboard.copyToClipboard(value)
    }
}
