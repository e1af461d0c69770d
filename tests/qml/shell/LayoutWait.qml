import QtQuick 2.12

// Waits in a Quick test until items stand where the user sees them. Layouts, positioners
// and views place their children in the polish step of the next frame, and a frame that
// was already being drawn when the items changed can be shown before that step: after
// waitForRendering() an item may still be at its old place, and a click lands beside it.
// An item is placed when neither it nor any item above it waits for a polish; it is
// settled when, moreover, nothing inside it does (a view has made its delegates).
QtObject {
    // The TestCase whose isPolishScheduled(), tryVerify() and mouseClick() are used.
    property var test

    function placed(item) {
        for (var above = item; above; above = above.parent) {
            if (test.isPolishScheduled(above))
                return false
        }
        return true
    }

    function settled(item) {
        return placed(item) && !polishInside(item)
    }

    function polishInside(item) {
        var children = item.children
        for (var i = 0; i < children.length; ++i) {
            if (test.isPolishScheduled(children[i]) || polishInside(children[i]))
                return true
        }
        return false
    }

    function waitUntilPlaced(item) {
        test.tryVerify(function () { return placed(item) }, 5000, "placed: " + item)
    }

    function waitUntilSettled(item) {
        test.tryVerify(function () { return settled(item) }, 5000, "laid out: " + item)
    }

    // A click on the item once it stands where it is shown (by default in its middle).
    function click(item, x, y, button) {
        waitUntilPlaced(item)
        test.mouseClick(item, x, y, button)
    }
}
