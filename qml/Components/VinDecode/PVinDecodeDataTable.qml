import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import "../"
import "../../Theme"

// The decoded variables of a VIN as a two-column table with a header row that stays at
// the top, sorting by a click on a header, a search field in the header of the value
// column, column borders that can be dragged, and a Copy / Copy All / Save To File menu
// on every cell. The table only shows its model; the page answers the signals.
TableView {
    id: table

    property string filterRegex: ""
    property var headerData: function (data, orient, role) { return qsTr("No Name") }
    property int column1Size: 200
    property int columnMinSize: 50
    property int scrollRightMargin: 2 * anchors.margins + Scaling.ps_12
    property var columnSizes: [column1Size, Math.max((parent ? parent.width : 0) - column1Size - scrollRightMargin,
                                                     columnMinSize)]

    signal copyAllClicked()
    signal saveToFileClicked()
    signal copyClicked(string text)
    signal filteRegexChanged(string filterText)

    // Moves the border between the two columns by mouseX pixels, keeping both columns at
    // least columnMinSize wide and the scroll bar's room free.
    function calcResize(mouseX) {
        var w = column1Size + mouseX
        if (w <= columnMinSize || w >= table.width - scrollRightMargin - columnMinSize)
            return
        column1Size = w
        forceLayout()
    }

    clip: true
    columnWidthProvider: function (column) { return columnSizes[column] }
    topMargin: header.implicitHeight

    ScrollBar.horizontal: ScrollBar {
        policy: ScrollBar.AlwaysOff
    }
    ScrollBar.vertical: ScrollBar {
        id: verticalTableScroll
        objectName: "verticalTableScroll"
        policy: ScrollBar.AlwaysOn
    }

    Connections {
        target: table.parent
        function onWidthChanged() { table.forceLayout() }
    }

    // The right edge of a cell: dragging it moves the border between the columns by the
    // distance the pointer travels, whichever column the edge belongs to.
    component ResizeHandle: MouseArea {
        property real lastX: 0

        signal dragged(real distance)

        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: 4
        cursorShape: Qt.SizeHorCursor
        propagateComposedEvents: false
        preventStealing: true
        onPressed: lastX = mapToItem(null, mouse.x, 0).x
        onMouseXChanged: {
            if (!pressed)
                return
            var x = mapToItem(null, mouseX, 0).x
            dragged(x - lastX)
            lastX = x
        }
    }

    Row {
        id: header
        objectName: "header"
        y: table.contentY
        z: 2
        visible: table.model !== null && table.model !== undefined

        Repeater {
            id: columnsRepeater
            objectName: "columnsRepeater"

            property int currSortingColumn: -1

            model: table.columns > 0 ? table.columns : 1

            Rectangle {
                id: headerCell
                objectName: "headerCell" + index

                property int sortOrder: 0

                width: table.columnSizes[index]
                height: 35
                color: Theme.areaColor

                MouseArea {
                    objectName: "sortArea"
                    anchors.fill: parent
                    anchors.rightMargin: 6
                    onClicked: {
                        columnsRepeater.currSortingColumn = index
                        headerCell.sortOrder += 1
                        table.model.sort(index, headerCell.sortOrder % 2)
                    }
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: Scaling.ps_12
                    anchors.rightMargin: Scaling.ps_12

                    Item {
                        Layout.preferredWidth: 18
                        Layout.preferredHeight: 18
                        Layout.alignment: Qt.AlignVCenter

                        Image {
                            objectName: "chevron"
                            anchors.fill: parent
                            source: "qrc:/Images/Icons/chevron_pressed.svg"
                            sourceSize.width: 18
                            sourceSize.height: 18
                            visible: columnsRepeater.currSortingColumn === index
                            rotation: headerCell.sortOrder % 2 === 1 ? 0 : 180
                        }
                    }

                    Text {
                        objectName: "headerText"
                        Layout.alignment: Qt.AlignVCenter
                        Layout.maximumWidth: headerCell.width - 2 * Scaling.ps_12 - 18
                        text: !table.model ? "" : table.headerData ? table.headerData(index, Qt.Horizontal, 0)
                                                                   : qsTr("No Name")
                        color: "white"
                        font.pixelSize: 15
                        wrapMode: Text.WordWrap
                    }

                    Item {
                        Layout.fillWidth: true
                    }

                    Loader {
                        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                        active: index === 1
                        sourceComponent: searchGroup
                    }
                }

                PRectangleBorder {
                    commonBorder: false
                    rBorderwidth: index === 0 ? 1 : 0
                    borderColor: "white"
                }

                ResizeHandle {
                    objectName: "resizeHandle"
                    z: 3
                    onDragged: table.calcResize(distance)
                }
            }
        }
    }

    // The search field with its clear button, in the header of the value column.
    Component {
        id: searchGroup

        RowLayout {
            PTextField {
                id: searchField
                objectName: "searchField"
                Layout.preferredWidth: 150
                Layout.maximumWidth: 150
                pixelSize: 12
                placeholderText: qsTr("Type to search...")
                text: table.filterRegex

                // A text handed in through filterRegex is applied without the signal.
                onTextChanged: {
                    if (!table.model)
                        return
                    table.model.setFilterRegExp(text)
                    if (text !== table.filterRegex) {
                        table.forceLayout()
                        verticalTableScroll.position = 0
                        table.filteRegexChanged(text)
                    }
                }
            }
            // A model set after the text gets the text's pattern.
            Connections {
                target: table
                function onModelChanged() {
                    if (table.model)
                        table.model.setFilterRegExp(searchField.text)
                }
            }
            PButton {
                objectName: "clearSearchButton"
                icon.source: "qrc:/Images/Icons/close.svg"
                iconPressed: "qrc:/Images/Icons/close_pressed.svg"
                icon.width: implicitHeight
                // clear() leaves the field bound to filterRegex, which an assignment would
                // cut off; the change then runs the field's handler as typing does.
                onClicked: searchField.clear()
            }
        }
    }

    delegate: Rectangle {
        id: cell

        implicitWidth: 100
        implicitHeight: 50
        clip: true
        color: row % 2 === 0 ? Theme.lightTintColor : "white"

        TableView.onPooled: cellMenu.close()

        PRectangleBorder {
            commonBorder: false
            bBorderwidth: 1
            tBorderwidth: 0
            borderColor: "black"
        }

        Text {
            objectName: "cellText"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: Scaling.ps_4
            anchors.rightMargin: Scaling.ps_4
            anchors.verticalCenter: parent.verticalCenter
            // A cell that is about to go back to the pool can read its row no more.
            text: display !== undefined ? display : ""
            wrapMode: Text.WordWrap
        }

        MouseArea {
            objectName: "cellMenuArea"
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: cellMenu.popup()
            onPressAndHold: {
                if (mouse.source === Qt.MouseEventNotSynthesized)
                    cellMenu.popup()
            }
        }

        ResizeHandle {
            objectName: "resizeHandle"
            onDragged: table.calcResize(distance)
        }

        PMenu {
            id: cellMenu
            objectName: "cellMenu"

            Action {
                text: qsTr("Copy")
                onTriggered: table.copyClicked(display)
            }
            Action {
                text: qsTr("Copy All")
                onTriggered: table.copyAllClicked()
            }
            Action {
                text: qsTr("Save To File")
                onTriggered: table.saveToFileClicked()
            }
        }
    }
}
