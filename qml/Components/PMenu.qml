import QtQuick 2.12
import QtQuick.Controls 2.12
import "../Theme"

// The themed pop-up menu behind every context menu; users declare its actions.
Menu {
    id: root

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 40
        color: "#ffffff"
        border.color: Theme.areaColor
    }

    delegate: MenuItem {
        id: menuItem

        implicitWidth: 200
        implicitHeight: 40

        contentItem: Text {
            id: itemText
            leftPadding: menuItem.indicator ? menuItem.indicator.width : 0
            rightPadding: menuItem.arrow ? menuItem.arrow.width : 0
            text: menuItem.text
            font: menuItem.font
            opacity: menuItem.enabled ? 1.0 : 0.3
            color: menuItem.highlighted ? "#ffffff" : Theme.textColor
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        background: Rectangle {
            id: itemBackground
            anchors.fill: parent
            anchors.margins: 2
            opacity: 0.8
            color: menuItem.highlighted ? Theme.areaColor : "transparent"
        }

        states: State {
            name: "disabled"
            when: !menuItem.enabled
            PropertyChanges { target: itemText; color: Theme.textColor }
            PropertyChanges { target: itemBackground; color: "silver" }
        }
    }
}
