import QtQuick 2.12
import QtQuick.Layouts 1.12
import QtQuick.Controls 2.12
import AppTools 1.0
import "../Components"
import "../Theme"
import "../"

// The start page: one tile per tool of the build; a tile opens its tool's page on the
// main page stack with the tool name as the page's title.
Rectangle {
    id: root

    property int toolItemSize: 200
    property int pagePadding: Scaling.ps_6
    property int itemSpacingMin: Scaling.ps_4

    color: Theme.backgroundColor

    ScrollView {
        id: scrollView
        anchors.fill: parent
        clip: true
        contentWidth: availableWidth
        contentHeight: toolGrid.implicitHeight + 2 * root.pagePadding
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        GridLayout {
            id: toolGrid
            objectName: "toolGrid"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: root.pagePadding
            columns: (root.width - 2 * root.pagePadding) / root.toolItemSize
            columnSpacing: root.itemSpacingMin

            Repeater {
                model: AppContext.toolsModel

                delegate: PToolGridItem {
                    Layout.preferredWidth: root.toolItemSize
                    Layout.preferredHeight: root.toolItemSize
                    Layout.alignment: Qt.AlignHCenter
                    name: model.name
                    description: model.description
                    image: model.icon
                    imagePressed: model.iconPressed
                    onClicked: {
                        console.log("Opening tool page:", model.page)
                        mainStackView.push(model.page, {titleStr: model.name})
                    }
                }
            }
        }
    }
}
