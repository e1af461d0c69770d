import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls 1.4 as Controls1
import QtQuick.Layouts 1.12
import "../Theme"

// A labelled date box; a click opens a month calendar in a tool tip, and "Select"
// confirms the chosen date. The date is shown in the US short form (6/10/24).
Item {
    id: root

    property string toolTiptitle: "Select a date:"
    property string textStr: "date:"
    property string textColor: Theme.areaColor
    property var date

    signal dateSelected(date selecteddate)

    readonly property int currentYear: parseInt(new Date().toLocaleDateString(Qt.locale("en_US"), "yyyy"))

    implicitWidth: contentRow.implicitWidth
    implicitHeight: contentRow.implicitHeight

    function confirmSelection() {
        calendarTip.close()
        root.state = "selected"
        root.dateSelected(calendar.selectedDate)
    }

    RowLayout {
        id: contentRow
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Text {
            id: label
            text: root.textStr
            color: Theme.textColor
        }

        Rectangle {
            id: dateBox
            objectName: "dateBox"
            color: "transparent"
            border.width: 1
            implicitWidth: Math.max(dateText.implicitWidth + Scaling.ps_4, 50)
            implicitHeight: dateText.implicitHeight + Scaling.ps_4

            Behavior on border.color {
                ColorAnimation { from: "white"; duration: 500 }
            }

            Text {
                id: dateText
                objectName: "dateText"
                anchors.centerIn: parent
                anchors.margins: Scaling.ps_4
                color: root.textColor
                text: root.date !== undefined && root.date !== null
                      ? root.date.toLocaleDateString(Qt.locale("en_US"), Locale.ShortFormat) : ""
            }

            MouseArea {
                anchors.fill: parent
                onClicked: calendarTip.open()
            }

            ToolTip {
                id: calendarTip
                objectName: "calendarTip"
                timeout: -1
                onAboutToShow: root.state = "selecting"
                onAboutToHide: root.state = ""

                contentItem: ColumnLayout {
                    Text {
                        text: root.toolTiptitle
                        color: Theme.textColor
                    }
                    Controls1.Calendar {
                        id: calendar
                        objectName: "calendar"
                        Layout.preferredWidth: 300
                        Layout.preferredHeight: 260
                        minimumDate: new Date(root.currentYear - 100, 0, 1)
                        maximumDate: new Date(root.currentYear + 100, 0, 1)
                    }
                    PButton {
                        objectName: "selectButton"
                        Layout.alignment: Qt.AlignRight
                        text: "Select"
                        onClicked: root.confirmSelection()
                    }
                }
            }
        }
    }

    states: [
        State {
            name: "selecting"
            PropertyChanges { target: dateBox; border.color: Theme.areaColor; border.width: 3 }
            PropertyChanges { target: root; date: undefined }
        },
        State {
            name: "selected"
            PropertyChanges { target: root; date: calendar.selectedDate }
        }
    ]
}
