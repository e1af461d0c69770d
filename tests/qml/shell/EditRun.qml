import QtQuick 2.12

// Drives a text field that cleans its input through real keys and mouse clicks, one edit at
// a time, and checks after every step what typing could have reached: the text clean (no
// blanks, no lower case) and one that typing it character by character leaves (rules), the
// red mark where the rules do not accept it, a typed or pasted edit as typing its cleaned
// text over the selection shown would leave it, and Ctrl+Z and redo on texts the field held.
// Steps: ["type", text], ["key", key], ["shift", key], ["selectAll"], ["undo"], ["redo"],
// ["cut"] and ["paste", text, way] (way "Ctrl+V", "Shift+Insert", "menu" or "middle click";
// a middle click lands after the text).
QtObject {
    id: run

    // The TestCase, the field, and the mark shown while the field's text is not acceptable.
    property var test
    property var field
    property var errorMark
    property var clipboard
    property var selection
    // typeable(text): typing the text character by character can leave it in the field;
    // acceptable(text): the field accepts it as it stands.
    property var rules

    function state() {
        var anchor = field.inputMethodQuery(Qt.ImAnchorPosition, undefined)
        return { text: field.text, cursor: field.cursorPosition,
                 start: Math.min(anchor, field.cursorPosition), end: Math.max(anchor, field.cursorPosition),
                 selected: field.selectedText }
    }

    function clean(text) {
        return text.replace(/\s+/g, "").toUpperCase()
    }

    // What the step leaves, told from the state before it, for the steps that edit; null
    // for the others (moves, undo, redo), which the checks of every step cover.
    function predicted(before, step) {
        var t = before.text
        var s = before.start
        var e = before.end
        var put = null
        var candidate = null
        if (step[0] === "type" || step[0] === "paste") {
            put = clean(step[1])
            if (put === "")
                return before
            // A middle click lands after the text, where the paste goes.
            if (step[2] === "middle click")
                s = e = t.length
            candidate = t.slice(0, s) + put + t.slice(e)
        } else if (step[0] === "cut" || (step[0] === "key" && (step[1] === Qt.Key_Backspace || step[1] === Qt.Key_Delete))) {
            // Ctrl+X without a selection deletes the character after the cursor, as Delete.
            if (s === e && step[0] === "key" && step[1] === Qt.Key_Backspace) {
                if (s === 0)
                    return before
                s -= 1
            } else if (s === e) {
                if (e === t.length)
                    return before
                e += 1
            }
            put = ""
            candidate = t.slice(0, s) + t.slice(e)
        } else {
            return null
        }
        if (!rules.typeable(candidate))
            return before
        return { text: candidate, cursor: s + put.length, start: s + put.length, end: s + put.length, selected: "" }
    }

    function act(step) {
        var what = step[0]
        if (what === "type") {
            for (var i = 0; i < step[1].length; ++i)
                test.keyClick(step[1].charAt(i))
        } else if (what === "key") {
            test.keyClick(step[1])
        } else if (what === "shift") {
            test.keyClick(step[1], Qt.ShiftModifier)
        } else if (what === "selectAll") {
            test.keySequence(StandardKey.SelectAll)
        } else if (what === "undo") {
            test.keySequence(StandardKey.Undo)
        } else if (what === "redo") {
            test.keySequence(StandardKey.Redo)
        } else if (what === "cut") {
            test.keySequence(StandardKey.Cut)
        } else if (what === "paste") {
            paste(step[2] || "Ctrl+V", step[1])
        } else {
            throw new Error("no step " + what)
        }
    }

    function paste(way, value) {
        if (way === "middle click") {
            selection.skipUnlessSupported()
            test.tryVerify(function () { return selection.put(value) })
            test.mouseClick(field, field.width - 5, field.height / 2, Qt.MiddleButton)
            return
        }
        test.tryVerify(function () { return clipboard.put(value) })
        if (way === "Ctrl+V") {
            test.keyClick(Qt.Key_V, Qt.ControlModifier)
        } else if (way === "Shift+Insert") {
            test.keyClick(Qt.Key_Insert, Qt.ShiftModifier)
        } else {
            test.mouseClick(field, field.width - 5, field.height / 2, Qt.RightButton)
            var menu = test.findChild(field, "contextMenu")
            test.tryCompare(menu, "opened", true)
            test.mouseClick(menu.itemAt(2))
            test.tryCompare(menu, "visible", false)
        }
    }

    function describe(label, s) {
        return label + ": " + JSON.stringify(s)
    }

    // Checks that hold after every step; held lists the texts the field has held.
    function check(label, held) {
        var now = state()
        var text = now.text
        test.verify(field.activeFocus, label + ": the field keeps the focus")
        test.compare(text, clean(text), label + ": the text stands cleaned")
        test.verify(rules.typeable(text), describe(label + ": typing cannot leave this text", now))
        test.compare(field.acceptableInput, rules.acceptable(text), describe(label + ": acceptable", now))
        test.compare(errorMark.visible, !rules.acceptable(text), describe(label + ": red text", now))
        test.verify(held.indexOf(text) >= 0, describe(label + ": a text the field never held", now))
    }

    // Empties the field with its history, gives it the focus and puts the cursor at the end.
    function reset() {
        // A text set from code empties the history; the empty text alone would not when the
        // field is empty already.
        field.text = "-"
        field.text = ""
        test.mouseClick(field, field.width - 5, field.height / 2)
        test.verify(field.activeFocus)
    }

    // Runs the steps from the empty field and checks each; a step with a third element
    // expects that text, with a fourth the selected text. Gives the states after each step.
    function runSteps(steps, label) {
        reset()
        var held = [""]
        var states = []
        for (var i = 0; i < steps.length; ++i) {
            var step = steps[i]
            var name = (label || "") + " step " + i + " " + JSON.stringify(step.slice(0, 3))
            var before = state()
            var expected = predicted(before, step)
            act(step)
            var after = state()
            if (expected !== null) {
                test.compare(after.text, expected.text, describe(name + ": text after " + JSON.stringify(before), after))
                test.compare(after.cursor, expected.cursor, describe(name + ": cursor", after))
                held.push(after.text)
            }
            check(name, held)
            if (step.length > 3 && step[3] !== undefined)
                test.compare(after.text, step[3], name + ": text")
            if (step.length > 4 && step[4] !== undefined)
                test.compare(after.selected, step[4], name + ": selected")
            states.push(after)
        }
        return states
    }

    // Table rows from cases { tag, ways, steps, ... }: a case with ways n > 0 gives one row
    // for each of the first n ways of pasting (Ctrl+V, Shift+Insert, the menu, a middle
    // click), its paste steps written with the way "WAY"; one with ways 0 gives one row.
    // Steps may hold null for an argument or a way they do not need.
    function rows(cases) {
        var ways = ["Ctrl+V", "Shift+Insert", "menu", "middle click"]
        var result = []
        cases.forEach(function (c) {
            for (var w = 0; w < Math.max(c.ways, 1); ++w) {
                var way = c.ways > 0 ? ways[w] : ""
                var row = Object.assign({}, c)
                row.tag = c.tag + (way !== "" ? ", " + way : "")
                row.steps = c.steps.map(function (step) {
                    var put = step[2] === "WAY" ? way : step[2] === null ? undefined : step[2]
                    return [step[0], step[1], put].concat(step.slice(3))
                })
                result.push(row)
            }
        })
        return result
    }

    // A small seeded generator (mulberry32), so that a failing sequence can be run again.
    function generator(seed) {
        var a = seed >>> 0
        return function () {
            a = (a + 0x6D2B79F5) >>> 0
            var t = a
            t = Math.imul(t ^ (t >>> 15), t | 1)
            t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
            return ((t ^ (t >>> 14)) >>> 0) / 4294967296
        }
    }

    function pick(random, list) {
        return list[Math.floor(random() * list.length)]
    }

    // A random sequence of ordinary edits: typed characters (lower case, blanks and signs
    // among them), deletions, moves, selections, cut, Ctrl+Z and redo, and pastes of the
    // given texts, whole or in part, by the keys or the menu.
    function randomSteps(random, length, typed, pasted) {
        var steps = []
        var keys = [Qt.Key_Backspace, Qt.Key_Delete, Qt.Key_Home, Qt.Key_End, Qt.Key_Left, Qt.Key_Right]
        for (var i = 0; i < length; ++i) {
            var r = random()
            if (r < 0.35) {
                steps.push(["type", pick(random, typed)])
            } else if (r < 0.5) {
                steps.push(["key", pick(random, keys)])
            } else if (r < 0.58) {
                steps.push(["shift", pick(random, [Qt.Key_Left, Qt.Key_Right, Qt.Key_Home, Qt.Key_End])])
            } else if (r < 0.63) {
                steps.push(["selectAll"])
            } else if (r < 0.73) {
                steps.push(["undo"])
            } else if (r < 0.77) {
                steps.push(["redo"])
            } else if (r < 0.8) {
                steps.push(["cut"])
            } else {
                var text = pick(random, pasted)
                if (random() < 0.4) {
                    var from = Math.floor(random() * text.length)
                    text = text.substr(from, 1 + Math.floor(random() * (text.length - from)))
                }
                steps.push(["paste", text, pick(random, ["Ctrl+V", "Ctrl+V", "Shift+Insert", "menu"])])
            }
        }
        return steps
    }

    // The same steps with every typed letter a capital: what a lower-case letter typed must
    // leave, the cursor and the undo history included.
    function inCapitals(steps) {
        return steps.map(function (step) {
            return step[0] === "type" ? ["type", step[1].toUpperCase()] : step
        })
    }

    // Runs count random sequences from the seed, each checked step by step, and each again
    // with its letters typed as capitals, which must leave the same states.
    function runRandom(seed, count, length, typed, pasted) {
        var random = generator(seed)
        for (var n = 0; n < count; ++n) {
            var steps = randomSteps(random, length, typed, pasted)
            var label = "seed " + seed + " sequence " + n + " " + JSON.stringify(steps)
            var states = runSteps(steps, label)
            if (!steps.some(function (step) { return step[0] === "type" && step[1] !== step[1].toUpperCase() }))
                continue
            var capitals = runSteps(inCapitals(steps), label + " in capitals")
            for (var i = 0; i < states.length; ++i)
                test.compare(JSON.stringify(capitals[i]), JSON.stringify(states[i]), label + " step " + i + " in capitals")
        }
    }
}
