/*
 * Tests TypingCleaner, which is pointed at a target object and changes the key presses and
 * input-method commits that object receives. Each test calls setTarget, sends an event straight to
 * a recording Receiver with sendEvent, and compares what the Receiver logged. The cleaner's
 * changes therefore have to take effect before the Receiver's own event handler runs. The Receiver
 * also decides acceptance, so the tests can tell events the cleaner swallowed from ones it passed
 * on.
 */
#include "typingcleaner.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>

namespace {
// Stands in for a text item: records the text of every key press and input-method commit
// it gets, and takes or leaves each as told.
class Receiver : public QObject
{
public:
    // Holds one line per logged event, in arrival order. An event that never reaches the receiver
    // leaves no line.
    QStringList seen;
    // This is the acceptance the receiver stamps on each event it logs.
    bool takes = true;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Logs the key code, the modifier flags as a plain integer and the text, separated by
            // spaces. For example, Qt::Key_D with no modifiers and text "D" logs "key 68 0 D".
            seen << QStringLiteral("key %1 %2 %3").arg(key->key()).arg(int(key->modifiers())).arg(key->text());
        } else if (event->type() == QEvent::InputMethod) {
            auto *commit = static_cast<QInputMethodEvent *>(event);
            // Logs the commit text, preedit text, replacement start and replacement length. An
            // empty commit or preedit leaves two spaces in a row.
            seen << QStringLiteral("commit %1 %2 %3 %4").arg(commit->commitString(), commit->preeditString())
                        .arg(commit->replacementStart()).arg(commit->replacementLength());
        } else {
            // Other event types keep QObject's default handling and are neither logged nor
            // stamped.
            return QObject::event(event);
        }
        event->setAccepted(takes);
        // Returning true marks every logged event as handled here. Only the accepted flag carries
        // the receiver's choice.
        return true;
    }
};
}

// A typed blank is dropped and a lower-case letter arrives as its capital, by key and by
// an input method's commit; everything else reaches the item as it was sent.
class TestTypingCleaner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("seen");
        QTest::addColumn<bool>("accepted");
        const int none = Qt::NoModifier;
        // Key codes and modifier flags pass through unchanged and only the text is rewritten.
        // Upper-casing uses full case mapping, so ß becomes the two letters SS.
        QTest::newRow("lower case") << int(Qt::Key_D) << none << "d" << QStringList{"key 68 0 D"} << true;
        QTest::newRow("capital") << int(Qt::Key_D) << none << "D" << QStringList{"key 68 0 D"} << true;
        QTest::newRow("lower case with Shift held for a capital lock")
            << int(Qt::Key_A) << int(Qt::ShiftModifier) << "a" << QStringList{"key 65 33554432 A"} << true;
        QTest::newRow("sharp s") << int(Qt::Key_ssharp) << none << "ß" << QStringList{"key 223 0 SS"} << true;
        // A dropped blank still leaves the press accepted, even though the receiver never stamped
        // it.
        QTest::newRow("blank") << int(Qt::Key_Space) << none << " " << QStringList{} << true;
        QTest::newRow("no-break space") << int(Qt::Key_nobreakspace) << none << QString(QChar(0xA0)) << QStringList{} << true;
        // Control characters, empty text and signs have no capital, so they pass through as sent.
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier) << "\x1a"
                                << QStringList{"key 90 67108864 \x1a"} << true;
        QTest::newRow("Home") << int(Qt::Key_Home) << none << "" << QStringList{"key 16777232 0 "} << true;
        QTest::newRow("a sign") << int(Qt::Key_Exclam) << none << "!" << QStringList{"key 33 0 !"} << true;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QStringList, seen);
        QFETCH(bool, accepted);
        Receiver receiver;
        TypingCleaner cleaner;
        cleaner.setTarget(&receiver);
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QCoreApplication::sendEvent(&receiver, &press);
        QCOMPARE(receiver.seen, seen);
        // This is the acceptance the sender sees after delivery. For a press that reached the
        // receiver, it reflects the receiver's takes.
        QCOMPARE(press.isAccepted(), accepted);
    }

    void commits_data()
    {
        QTest::addColumn<QString>("commit");
        QTest::addColumn<QString>("preedit");
        QTest::addColumn<QString>("seen");
        // Blanks are removed and letters raised in the commit string, so "ab c" gives "ABC". The
        // replacement start of -1 and length of 1 go through untouched.
        QTest::newRow("lower case and blanks") << "ab c" << "" << "commit ABC  -1 1";
        QTest::newRow("capitals") << "ABC" << "" << "commit ABC  -1 1";
        // The preedit is not cleaned: a lower-case "x" arrives as it was sent.
        QTest::newRow("preedit only") << "" << "x" << "commit  x -1 1";
    }

    void commits()
    {
        QFETCH(QString, commit);
        QFETCH(QString, preedit);
        QFETCH(QString, seen);
        Receiver receiver;
        TypingCleaner cleaner;
        cleaner.setTarget(&receiver);
        QInputMethodEvent event(preedit, {});
        event.setCommitString(commit, -1, 1);
        QCoreApplication::sendEvent(&receiver, &event);
        QCOMPARE(receiver.seen, QStringList{seen});
    }

    // What the item leaves untaken stays untaken, so that it goes on to the item's parent.
    void refusalPassesOn()
    {
        Receiver receiver;
        receiver.takes = false;
        TypingCleaner cleaner;
        cleaner.setTarget(&receiver);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
        QCoreApplication::sendEvent(&receiver, &press);
        // The text is still cleaned before the receiver refuses the press.
        QCOMPARE(receiver.seen, QStringList{"key 68 0 D"});
        QVERIFY(!press.isAccepted());
    }

    // Switched off, or moved to another item, it cleans nothing there.
    void offOrElsewhere_data()
    {
        QTest::addColumn<bool>("disable");
        QTest::newRow("switched off") << true;
        QTest::newRow("moved to another item") << false;
    }

    void offOrElsewhere()
    {
        QFETCH(bool, disable);
        Receiver receiver;
        Receiver other;
        TypingCleaner cleaner;
        cleaner.setTarget(&receiver);
        if (disable)
            cleaner.setEnabled(false);
        else
            cleaner.setTarget(&other);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
        QCoreApplication::sendEvent(&receiver, &press);
        // The lower-case "d" arrives as sent, so the first receiver is no longer being cleaned.
        QCOMPARE(receiver.seen, QStringList{"key 68 0 d"});
    }
};

QTEST_GUILESS_MAIN(TestTypingCleaner)
#include "tst_typingcleaner.moc"
