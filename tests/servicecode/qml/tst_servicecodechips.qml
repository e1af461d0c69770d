import QtQuick 2.12
import QtTest 1.12
import AppTools 1.0
import "qrc:/Components"

// The service and refrigerant chips show exactly the flags of their value.
Item {
    id: root
    width: 400
    height: 300

    Component {
        id: serviceComponent
        PServiceTypeChips {}
    }

    Component {
        id: refrigerantComponent
        PRefrigerantTypeChips {}
    }

    TestCase {
        name: "ServiceCodeChips"
        when: windowShown

        function shown(item, names) {
            var result = []
            for (var i = 0; i < names.length; ++i) {
                if (findChild(item, names[i]).visible)
                    result.push(names[i])
            }
            return result
        }

        function test_serviceChips_data() {
            return [
                { tag: "0", value: 0, chips: ["noServiceChip"] },
                { tag: "13", value: 13, chips: ["recoveryChip", "chargeChip"] },
                { tag: "7", value: 7, chips: ["recoveryChip", "vacuumChip", "chargeChip"] },
                { tag: "16", value: 16, chips: ["noServiceChip"] }
            ]
        }

        function test_serviceChips(data) {
            var chips = createTemporaryObject(serviceComponent, root)
            chips.type.value = data.value
            compare(shown(chips, ["recoveryChip", "vacuumChip", "chargeChip", "noServiceChip"]), data.chips)
            compare(findChild(chips, "noServiceChip").text, "No Service")
        }

        function test_refrigerantChips_data() {
            return [
                { tag: "0", value: 0, chips: ["r134aChip"] },
                { tag: "8", value: 8, chips: ["r1234yfChip"] },
                { tag: "24", value: 24, chips: ["r1234yfChip"] }
            ]
        }

        function test_refrigerantChips(data) {
            var chips = createTemporaryObject(refrigerantComponent, root)
            chips.type.value = data.value
            compare(shown(chips, ["r1234yfChip", "r134aChip"]), data.chips)
            compare(findChild(chips, "r1234yfChip").color, "#ADD8E6")
            compare(findChild(chips, "r134aChip").color, "#90EE90")
        }
    }
}
