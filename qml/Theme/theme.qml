pragma Singleton
import QtQml 2.12

// Colours and text sizes of every page and component. The palette follows the selected
// brand; the singleton selects the maker's brand as soon as it is created.
QtObject {
    id: theme

    // Brand ids
    readonly property int brandNeutral: 0
    readonly property int brandPELKO: 30

    property int brand: brandNeutral
    readonly property bool darkMode: false

    // Neutral colours, swapped in dark mode
    readonly property color cvWhite: darkMode ? "#000000" : "#FFFFFF"
    readonly property color cvBlack: darkMode ? "#FFFFFF" : "#000000"
    readonly property color cvGray: "#5A5A5A"
    readonly property color cvLightGray: "#D0D0D0"

    // The maker's palette
    readonly property color pelko_blue: "#002F6C"
    readonly property color pelko_lightblue: "#A0DAF7"
    readonly property color pelko_verylightblue: "#DEF4FF"
    readonly property color pelko_lightWhiteTint: "#f8fcff"

    // Roles
    readonly property color backgroundColor: cvWhite
    readonly property color areaColor: brand === brandPELKO ? pelko_blue : cvGray
    readonly property color textColor: brand === brandPELKO ? "#0D0D0D" : cvBlack
    readonly property color highLightColor: brand === brandPELKO ? "#FFFFFF" : cvWhite
    readonly property color lightTintColor: brand === brandPELKO ? pelko_lightWhiteTint : cvWhite
    readonly property color buttonBorderColor: "silver"
    readonly property real disabledOpacity: 0.3

    // Text sizes
    readonly property int topBarPixelSize: Scaling.ps_30
    readonly property int activationDescriptionPixelSize: Scaling.ps_28
    readonly property int myInputTextPixelSize: Scaling.ps_21
    readonly property int fieldPixelSize: Scaling.ps_20
    readonly property int bodyPixelSize: Scaling.ps_18
    readonly property int heading1PixelSize: Scaling.ps_18
    readonly property int bodyDescriptionPixelSize: Scaling.ps_12

    Component.onCompleted: brand = brandPELKO
}
