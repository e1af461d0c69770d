import QtQuick 2.12
import QtQuick.Controls 2.12
import "../Theme"

// A thin progress bar; while indeterminate a block runs across it, slowing at the centre.
ProgressBar {
    id: root

    value: 0.5
    padding: 2

    background: Rectangle {
        color: Theme.cvLightGray
        radius: 2
        border.width: 1
        border.color: Theme.cvGray
    }

    contentItem: Item {
        implicitWidth: 200
        implicitHeight: 12
        clip: true

        Rectangle {
            id: filledBlock
            objectName: "filledBlock"
            width: root.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: Theme.areaColor
        }

        Rectangle {
            id: movingBlock
            objectName: "movingBlock"
            x: -100
            width: 100
            height: parent.height
            radius: 2
            color: Theme.areaColor

            SequentialAnimation on x {
                id: runAnimation
                running: false
                loops: Animation.Infinite
                NumberAnimation {
                    from: -100
                    to: root.width / 2 - 50
                    duration: 1000
                    easing.type: Easing.OutExpo
                }
                NumberAnimation {
                    to: root.width + 100
                    duration: 1000
                    easing.type: Easing.InExpo
                }
            }
        }
    }

    states: [
        State {
            name: "progress"
            when: !root.indeterminate
            PropertyChanges { target: filledBlock; visible: true }
            PropertyChanges { target: movingBlock; visible: false }
        },
        State {
            name: "indeterminate"
            when: root.indeterminate
            PropertyChanges { target: filledBlock; visible: false }
            PropertyChanges { target: movingBlock; visible: true }
            PropertyChanges { target: runAnimation; running: true }
        }
    ]
}
