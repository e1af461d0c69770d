import QtQuick 2.12
import QtQuick.Layouts 1.12
import "../Theme"

// The application's identity as set at start-up, with the maker's web address as a link.
Rectangle {
    id: root

    color: Theme.backgroundColor

    Text {
        id: title
        text: qsTr("About")
        color: Theme.textColor
        font.pixelSize: Theme.activationDescriptionPixelSize
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: Scaling.ps_16
    }

    GridLayout {
        id: identityGrid
        objectName: "identityGrid"
        columns: 2
        anchors.top: title.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Scaling.ps_16

        // Label and value cells, row by row.
        Repeater {
            model: [
                { text: qsTr("Application name:"), label: true },
                { text: Qt.application.name },
                { text: qsTr("Version:"), label: true },
                { text: Qt.application.version },
                { text: qsTr("Organization:"), label: true },
                { text: Qt.application.organization },
                { text: qsTr("Organization Domain:"), label: true },
                { text: "<html><style type=\"text/css\"></style><a href=\"%1\">%1</a></html>".arg(Qt.application.domain),
                  link: true }
            ]

            delegate: Text {
                readonly property bool isLabel: modelData.label === true
                readonly property bool isLink: modelData.link === true

                Layout.minimumWidth: 50
                Layout.alignment: isLabel ? Qt.AlignRight : Qt.AlignLeft
                horizontalAlignment: Text.AlignRight
                font.pixelSize: Theme.fieldPixelSize
                color: isLabel ? "black" : Theme.areaColor
                textFormat: isLink ? Text.RichText : Text.PlainText
                text: modelData.text
                onLinkActivated: Qt.openUrlExternally(link)

                MouseArea {
                    anchors.fill: parent
                    enabled: parent.isLink
                    acceptedButtons: Qt.NoButton
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }
    }
}
