import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import AppTools 1.0
import "../Components"
import "../Theme"

// The service-code tool: a code and a key are typed or pasted, "Decode" deciphers the code
// and the record fades in below the form; any edit hides it again.
Item {
    id: root

    property WarrantyCodeData decodedData: WarrantyCodeData {}
    property string name: "DecodeWarrantyCode"
    property string titleStr: ""

    Text {
        id: title
        objectName: "title"
        text: root.titleStr
        color: Theme.textColor
        font.pixelSize: Theme.activationDescriptionPixelSize
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: Scaling.ps_16
    }

    ColumnLayout {
        id: decodeFormLayout
        objectName: "decodeFormLayout"
        anchors.top: title.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Scaling.ps_16
        anchors.topMargin: Scaling.ps_32

        GridLayout {
            columns: 2
            Layout.fillWidth: true

            Text {
                Layout.row: 0
                Layout.column: 0
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                Layout.minimumWidth: 50
                horizontalAlignment: Text.AlignRight
                font.pixelSize: Theme.fieldPixelSize
                color: Theme.textColor
                text: qsTr("Code:")
            }
            PTextField {
                id: warrantyCodeField
                objectName: "warrantyCodeField"
                Layout.row: 0
                Layout.column: 1
                Layout.fillWidth: true
                placeholderText: qsTr("Input a valid code...")
                inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhDigitsOnly
                // An empty field takes any first character, as after the program's start;
                // from the first one-character text on, the decoder's expression judges.
                validator: RegExpValidator {
                    regExp: codeInput.fresh ? /.*/ : AppContext.warrantyCode.regexExpr
                }
                handlesPaste: true
                onPasteRequested: codeInput.paste(pasted)

                // Writing the text back runs this handler again until nothing changes.
                onTextChanged: {
                    root.state = ""
                    text = text.replace(/\s+/g, "")
                    text = text.toUpperCase()
                    AppContext.warrantyCode.fieldChanged(text)
                    if (text.length === 0)
                        codeInput.fresh = true
                    else if (text.length === 1)
                        codeInput.fresh = false
                }
            }
            Text {
                id: codeErrorText
                objectName: "codeErrorText"
                Layout.row: 1
                Layout.column: 1
                Layout.minimumWidth: 50
                visible: !warrantyCodeField.acceptableInput
                font.pixelSize: Theme.bodyPixelSize
                color: "red"
                text: qsTr("The input code is not a valid VYT Warranty code")
            }

            Text {
                Layout.row: 2
                Layout.column: 0
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                Layout.minimumWidth: 50
                horizontalAlignment: Text.AlignRight
                font.pixelSize: Theme.fieldPixelSize
                color: Theme.textColor
                text: qsTr("Key:")
            }
            PTextField {
                id: keyCodeField
                objectName: "keyCodeField"
                Layout.row: 2
                Layout.column: 1
                Layout.fillWidth: true
                placeholderText: qsTr("Input a valid decode Key...")
                echoMode: TextInput.Password
                validator: RegExpValidator { regExp: /.+/ }
                text: AppContext.warrantyCode.lastUsedKey

                onTextChanged: {
                    root.state = ""
                    text = text.trim()
                    AppContext.warrantyCode.lastUsedKey = text
                }
            }
            Text {
                id: keyErrorText
                objectName: "keyErrorText"
                Layout.row: 3
                Layout.column: 1
                Layout.minimumWidth: 50
                visible: !keyCodeField.acceptableInput
                font.pixelSize: Theme.bodyPixelSize
                color: "red"
                text: qsTr("Please input a valid decode Key")
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight

            PButton {
                id: resetKeyButton
                objectName: "resetKeyButton"
                type: PButton.Type.Normal
                text: qsTr("Reset Key")
                onClicked: keyCodeField.text = AppContext.warrantyCode.defaultKey
            }
            PButton {
                id: decodeButton
                objectName: "decodeButton"
                type: PButton.Type.Normal
                text: qsTr("Decode")
                onClicked: {
                    if (keyCodeField.acceptableInput && warrantyCodeField.acceptableInput)
                        AppContext.warrantyCode.decodeCode(warrantyCodeField.text, keyCodeField.text)
                }
            }
        }
    }

    // What is pasted into the code field is cleaned as the field's handler cleans a text
    // (no white space, capitals) and judged as typing the cleaned text would be: into the
    // empty field, or over all of its text, by the expression that the first character
    // switches to, which the paste then switches as typing that character does; anywhere
    // else by the field's expression. What is refused leaves the field as it was.
    QtObject {
        id: codeInput

        // No one-character text has switched the decoder's expression since the field was
        // last empty.
        property bool fresh: true

        function paste(pasted) {
            var field = warrantyCodeField
            var cleaned = pasted.replace(/\s+/g, "").toUpperCase()
            if (field.selectionStart > 0 || field.selectionEnd < field.text.length) {
                field.pasteText(cleaned)
                return
            }
            firstExpression.regExp = AppContext.warrantyCode.expressionFor(cleaned)
            if (!field.pasteText(cleaned, firstExpression))
                return
            AppContext.warrantyCode.fieldChanged(cleaned.charAt(0))
            fresh = false
        }
    }

    RegExpValidator {
        id: firstExpression
    }

    Text {
        id: decodeTextError
        objectName: "decodeTextError"
        anchors.top: decodeFormLayout.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Scaling.ps_16
        anchors.topMargin: Scaling.ps_32
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        font.pixelSize: Theme.bodyPixelSize
        color: "red"
        visible: false
        text: qsTr("Decoding Error, the Warranty Code/Key entered is invalid")
    }

    PWarrantyCodeDataDisplay {
        id: decodedDataLayout
        objectName: "decodedDataLayout"
        anchors.top: decodeFormLayout.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Scaling.ps_16
        anchors.topMargin: Scaling.ps_32
        visible: false
        inData: root.decodedData
    }

    NumberAnimation {
        id: animDecodedDataLayout
        objectName: "animDecodedDataLayout"
        target: decodedDataLayout
        property: "opacity"
        from: 0
        to: 1
        duration: 1000
    }

    Connections {
        target: AppContext.warrantyCode

        function onDecodedData(decoded_data) {
            console.log("[WARRANTYCODE] Received decoded data:", decoded_data)
            root.decodedData = decoded_data
            animDecodedDataLayout.start()
            root.state = "displayData"
        }
        function onDecodeError(errcode) {
            root.state = "decodeError"
            console.log("[WARRANTYCODE] Decoded ERROR:", errcode)
        }
    }

    states: [
        State {
            name: "displayData"
            PropertyChanges { target: decodedDataLayout; visible: true }
        },
        State {
            name: "decodeError"
            PropertyChanges { target: decodeTextError; visible: true }
        }
    ]

    Component.onCompleted: root.state = ""
}
