import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Window 2.12
import QtQuick.Layouts 1.12
import AppTools 1.0
import "."
import "Components"
import "Components/VinDecode"
import "Pages"
import "Theme"

// The application window: top bar, the page stack that holds the tool grid and the pages
// opened from it, and the bottom bar with Home, the unit button and About.
Window {
    id: mainWindow

    property string mainPageUrl: "qrc:/Pages/ToolGrid.qml"

    width: 640
    height: 525
    minimumWidth: 640
    minimumHeight: 525
    visible: true
    title: qsTr("PELKO Tools")
    color: Theme.pelko_verylightblue

    ColumnLayout {
        anchors.fill: parent

        PTopBar {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
        }

        StackView {
            id: mainStackView
            objectName: "mainStackView"
            initialItem: mainWindow.mainPageUrl
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            Layout.fillHeight: true

            Rectangle {
                anchors.fill: parent
                color: Theme.backgroundColor
            }
        }

        PBottomBar {
            id: bottomBar
            objectName: "bottomBar"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignBottom

            onHomeClicked: {
                while (mainStackView.depth > 1)
                    mainStackView.pop()
            }
            onAboutClicked: mainStackView.push("qrc:/Pages/About.qml")
        }
    }
}
