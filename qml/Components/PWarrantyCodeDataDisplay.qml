import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import AppTools 1.0
import "../Theme"

// A decoded service record as label and value pairs in four columns, the amounts in the
// user's unit; a right click beside the values offers "Copy All" (the record as text).
Item {
    id: root

    property WarrantyCodeData inData: WarrantyCodeData {}

    implicitWidth: dataGrid.implicitWidth
    // The grid's height, not its implicit height: the labels wrap with the width, and
    // reading the grid's implicit height re-runs its layout while the binding is evaluated.
    implicitHeight: dataGrid.height

    MeasureValue {
        id: chargedVal
        value: root.inData.charged
    }
    MeasureValue {
        id: recoveredVal
        value: root.inData.recovered
    }

    // Labels give way first when the page is narrow: they wrap onto a second line.
    component FieldLabel: Text {
        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
        Layout.minimumWidth: 50
        Layout.preferredWidth: implicitWidth
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.WordWrap
        font.pixelSize: Theme.fieldPixelSize
        color: Theme.textColor
    }
    component FieldValue: PText {
        Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
        Layout.minimumWidth: 50
        horizontalAlignment: Text.AlignRight
        font.pixelSize: Theme.fieldPixelSize
        color: Theme.areaColor
    }

    GridLayout {
        id: dataGrid
        objectName: "dataGrid"
        z: 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        columns: 4

        FieldLabel { Layout.row: 0; Layout.column: 0; text: qsTr("Code Version:") }
        FieldValue { Layout.row: 0; Layout.column: 1; objectName: "versionValue"; text: root.inData.version }
        FieldLabel { Layout.row: 0; Layout.column: 2; text: qsTr("Date:") }
        FieldValue { Layout.row: 0; Layout.column: 3; objectName: "dateValue"; text: root.inData.date }

        FieldLabel { Layout.row: 1; Layout.column: 0; text: qsTr("Recovered Refrigerant:") }
        FieldValue { Layout.row: 1; Layout.column: 1; objectName: "recoveredValue"; text: recoveredVal.strValue }
        FieldLabel { Layout.row: 1; Layout.column: 2; text: qsTr("Charged Refrigerant:") }
        FieldValue { Layout.row: 1; Layout.column: 3; objectName: "chargedValue"; text: chargedVal.strValue }

        FieldLabel { Layout.row: 2; Layout.column: 0; text: qsTr("VIN (Last 5):") }
        FieldValue { Layout.row: 2; Layout.column: 1; objectName: "vinValue"; text: root.inData.vin }
        FieldLabel { Layout.row: 2; Layout.column: 2; text: qsTr("Service Type:") }
        PServiceTypeChips {
            objectName: "serviceChips"
            Layout.row: 2
            Layout.column: 3
            Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
            type: ServiceType { value: root.inData.serviceType }
        }

        FieldLabel { Layout.row: 3; Layout.column: 0; text: qsTr("Refrigerant Type:") }
        PRefrigerantTypeChips {
            objectName: "refrigerantChips"
            Layout.row: 3
            Layout.column: 1
            Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
            type: RefrigerantType { value: root.inData.refrigerantType }
        }
    }

    MouseArea {
        id: menuArea
        objectName: "copyAllArea"
        z: -10
        anchors.fill: dataGrid
        acceptedButtons: Qt.RightButton
        onClicked: copyAllMenu.popup()
        onPressAndHold: {
            if (mouse.source === Qt.MouseEventNotSynthesized)
                copyAllMenu.popup()
        }
    }

    PMenu {
        id: copyAllMenu
        objectName: "copyAllMenu"

        Action {
            text: qsTr("Copy All")
            onTriggered: AppContext.clipboard.copyToClipboard(root.inData.asString())
        }
    }
}
