import QtQuick 2.12
import QtQuick.Layouts 1.12
import "../Theme"

// The window's top bar: the maker's logo and the collection's title.
Rectangle {
    id: root

    property string logo: "qrc:/Images/pelko_logo.png"
    property int horizontalPadding: Scaling.ps_16
    property string title: qsTr("Tools")

    color: Theme.backgroundColor
    implicitHeight: 48

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: root.horizontalPadding
        anchors.rightMargin: root.horizontalPadding
        spacing: Scaling.ps_16

        Image {
            source: root.logo
            fillMode: Image.PreserveAspectFit
            Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
            Layout.preferredHeight: root.implicitHeight - Scaling.ps_16
            Layout.preferredWidth: sourceSize.height > 0
                                   ? Layout.preferredHeight * sourceSize.width / sourceSize.height : 0
            mipmap: true
        }

        Text {
            text: root.title
            color: Theme.textColor
            Layout.alignment: Qt.AlignLeft
            Layout.fillWidth: true
            Layout.fillHeight: true
            verticalAlignment: Text.AlignBottom
            font.pixelSize: Theme.topBarPixelSize
        }
    }
}
