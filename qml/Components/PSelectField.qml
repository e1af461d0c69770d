import QtQuick 2.12
import QtQuick.Layouts 1.12
import "../Theme"

// A read-only path display with a button beside it, used for folder and file choices;
// red while no value is set.
RowLayout {
    id: root

    property string text: ""
    property string buttonText: qsTr("Open")
    property string fieldNotSetmessage: qsTr("No folder set")
    property alias textField: valueText
    property alias textContainer: valueText
    property alias buttonField: selectButton

    signal buttonClicked()

    Rectangle {
        id: valueFrame
        objectName: "valueFrame"
        Layout.fillWidth: true
        Layout.fillHeight: true
        border.width: 1
        border.color: Theme.textColor

        PText {
            id: valueText
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: Scaling.ps_16
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            color: Theme.textColor
            text: root.text
        }
    }

    PButton {
        id: selectButton
        text: root.buttonText
        onClicked: root.buttonClicked()
    }

    states: State {
        name: "error"
        when: root.text === ""
        PropertyChanges { target: valueText; color: "red"; text: root.fieldNotSetmessage }
        PropertyChanges { target: valueFrame; border.color: "red" }
    }
}
