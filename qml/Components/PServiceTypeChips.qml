import QtQuick 2.12
import QtQuick.Layouts 1.12
import AppTools 1.0

// The services of a service record as chips, two per row; only the performed ones show.
GridLayout {
    id: root

    property ServiceType type: ServiceType {}

    columns: 2

    PChip {
        objectName: "recoveryChip"
        text: qsTr("Recovery")
        visible: root.type.isRecovery
    }
    PChip {
        objectName: "vacuumChip"
        text: qsTr("Vacuum")
        visible: root.type.isVacuum
    }
    PChip {
        objectName: "chargeChip"
        text: qsTr("Charge")
        visible: root.type.isCharge
    }
    PChip {
        objectName: "noServiceChip"
        text: qsTr("No Service")
        visible: root.type.isNoService
    }
}
