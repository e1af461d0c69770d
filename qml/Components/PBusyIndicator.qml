import QtQuick 2.12
import QtQuick.Controls 2.12
import QtGraphicalEffects 1.12
import "../Theme"

// The platform busy indicator, tinted in the accent colour.
BusyIndicator {
    id: root

    layer.enabled: true
    layer.effect: ColorOverlay {
        color: Theme.areaColor
        antialiasing: true
    }
}
