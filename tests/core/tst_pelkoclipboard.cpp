#include "pelkoclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

// Copying to the system clipboard replaces its text, line breaks included; the primary
// selection is read on its own.
class TestPelkoClipboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copy_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("one text") << QStringList{QStringLiteral("7AY2")};
        QTest::newRow("second replaces first") << QStringList{QStringLiteral("first"), QStringLiteral("second")};
        QTest::newRow("multi-line record") << QStringList{QStringLiteral("Date: 06/10/2005\nVIN: 12345\n")};
        QTest::newRow("empty text") << QStringList{QStringLiteral("before"), QString()};
    }
    void copy()
    {
        QFETCH(QStringList, texts);
        PelkoClipboard clipboard;
        for (const QString &text : texts)
            clipboard.copyToClipboard(text);
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), texts.constLast());
    }

    // The primary selection is read apart from the clipboard, and a copy leaves it alone.
    void selectionText()
    {
        QClipboard *system = QGuiApplication::clipboard();
        if (!system->supportsSelection())
            QSKIP("the platform has no primary selection");
        PelkoClipboard clipboard;
        system->setText(QStringLiteral("selected\ttext"), QClipboard::Selection);
        clipboard.copyToClipboard(QStringLiteral("copied"));
        QCOMPARE(clipboard.selectionText(), QStringLiteral("selected\ttext"));
        QCOMPARE(system->text(QClipboard::Clipboard), QStringLiteral("copied"));
    }
};

QTEST_MAIN(TestPelkoClipboard)
#include "tst_pelkoclipboard.moc"
