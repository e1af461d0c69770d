import QtQuick 2.12
import QtQuick.Window 2.12
import AppTools 1.0

Window {
    id: mainWindow
    width: 640
    height: 525
    minimumWidth: 640
    minimumHeight: 525
    visible: true
    title: qsTr("PELKO Tools")
    property int toolCount: AppContext.toolsModel.rowCount()
}
