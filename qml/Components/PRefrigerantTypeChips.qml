import QtQuick 2.12
import QtQuick.Layouts 1.12
import AppTools 1.0
import "../Theme"

// The refrigerant of a service record as one chip: R-1234yf or R-134a.
RowLayout {
    id: root

    property RefrigerantType type: RefrigerantType {}

    PChip {
        objectName: "r1234yfChip"
        text: "R-1234yf"
        visible: root.type.isR134yf
        color: "#ADD8E6"
        textColor: Theme.textColor
    }
    PChip {
        objectName: "r134aChip"
        text: "R-134a"
        visible: root.type.isR134a
        color: "#90EE90"
        textColor: Theme.textColor
    }
}
