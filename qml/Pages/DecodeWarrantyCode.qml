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
                // Every text is judged by the expression of its first character, as
                // typing it into the empty field would be; blanks and lower case are
                // cleaned where they are typed or pasted.
                validator: AppContext.warrantyCode.codeValidator
                cleansInput: true

                onTextChanged: {
                    root.state = ""
                    cleanUp()
                    AppContext.warrantyCode.fieldChanged(text)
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
