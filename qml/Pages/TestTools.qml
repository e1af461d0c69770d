import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls 1.4 as C1
import QtQuick.Layouts 1.12
import AppTools 1.0
import "../Theme"
import "../Components"
import "../Components/VinDecode"

// Developer shortcuts of TEST builds: start the comparison on the stored paths, decode a
// VIN pattern, sort and inspect the VIN table, and a few date pickers to try by hand.
Item {
    id: root

    // The objects the buttons reach; the program's own unless a test hands in others.
    property QtObject dbCompare: AppContext.dbCompare
    property QtObject vinDecode: AppContext.vinDecode

    onWidthChanged: table.forceLayout()

    Column {
        id: test
        objectName: "testButtons"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Scaling.ps_4

        PButton {
            objectName: "testProcessButton"
            text: "test process"
            onClicked: root.dbCompare.startProcess()
        }
        PButton {
            objectName: "testVinDecodeButton"
            text: "test vin decode"
            onClicked: root.vinDecode.decode("5UXWX7C5*BA", "")
        }
        PButton {
            objectName: "testSortButton"
            text: "test sort vin decode"
            onClicked: table.model.sort(0, 1)
        }
        PButton {
            objectName: "testModelButton"
            text: "test model"
            onClicked: console.log(table.model.index(0, 0))
        }
    }

    PDatePicker {
        objectName: "leftToDatePicker"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: Scaling.ps_8
        textStr: "To Date:"
    }

    Column {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: Scaling.ps_8
        spacing: Scaling.ps_4

        PDatePicker {
            objectName: "fromDatePicker"
            textStr: "From Date:"
        }
        PDatePicker {
            objectName: "rightToDatePicker"
            textStr: "To Date:"
        }
    }

    PVinDecodeDataTable {
        id: table
        objectName: "testTable"
        anchors.top: test.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Scaling.ps_8
        model: root.vinDecode ? root.vinDecode.dataModel : null
        headerData: function (section, orientation, role) {
            return root.vinDecode && root.vinDecode.dataModel
                    ? root.vinDecode.dataModel.headerData(section, orientation, role) : ""
        }
    }

    Connections {
        target: root.vinDecode
        function onDecodeError(error) { console.log("error: " + error) }
    }
}
