import QtQuick 2.12
import QtQuick.Layouts 1.12
import AppTools 1.0
import "../Theme"

// The window's bottom bar: Home, the unit button of the service-code page and About.
// It reads the page stack of the main window by its id, so it lives only in main.qml.
Rectangle {
    id: root

    property int horizontalPadding: Scaling.ps_16

    signal aboutClicked()
    signal homeClicked()

    color: Theme.backgroundColor
    implicitHeight: 48

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: root.horizontalPadding
        anchors.rightMargin: root.horizontalPadding
        spacing: Scaling.ps_16

        PButton {
            id: homeBtn
            objectName: "homeBtn"
            icon.source: "qrc:/Images/Icons/home.png"
            iconPressed: "qrc:/Images/Icons/home_pressed.png"
            icon.width: 32
            icon.height: 32
            Layout.preferredHeight: root.implicitHeight - Scaling.ps_8
            onClicked: root.homeClicked()
        }

        Rectangle {
            Layout.fillWidth: true
            color: "transparent"
        }

        PButton {
            id: conversionBtn
            objectName: "conversionBtn"
            text: "U/M"
            visible: false
            Layout.preferredHeight: 40
            Layout.alignment: Qt.AlignRight
            onClicked: AppContext.unitConv.cicleUnits()
        }

        PButton {
            id: aboutBtn
            objectName: "aboutBtn"
            icon.source: "qrc:/Images/Icons/infoBtn.png"
            iconPressed: "qrc:/Images/Icons/infoBtn_pressed.png"
            icon.width: 32
            icon.height: 32
            Layout.preferredHeight: 40
            Layout.alignment: Qt.AlignRight
            onClicked: root.aboutClicked()
        }
    }

    states: State {
        name: "warrantyCodePage"
        when: mainStackView.currentItem !== null && mainStackView.currentItem.name === "DecodeWarrantyCode"
        PropertyChanges { target: conversionBtn; visible: true }
    }
}
