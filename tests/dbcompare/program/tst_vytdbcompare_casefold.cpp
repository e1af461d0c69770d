#include "casefold.h"

#include <QTest>

// The comparison program's case folding of sheet names, held against Qt's Unicode case
// mappings over every character it covers: it joins whatever upper case, lower case or
// case folding joins, and nothing else.
class TestVytDbCompareCaseFold : public QObject
{
    Q_OBJECT

    // Lower case of upper case: the relation Qt's tables give for one character.
    static char32_t expected(char32_t c) { return QChar::toLower(QChar::toUpper(c)); }

    static QString hex(char32_t c) { return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper(); }

private Q_SLOTS:
    void covered_data()
    {
        QTest::addColumn<uint>("first");
        QTest::addColumn<uint>("last");
        QTest::newRow("Basic Latin") << 0x0000u << 0x007Fu;
        QTest::newRow("Latin-1 Supplement") << 0x0080u << 0x00FFu;
        QTest::newRow("Latin Extended-A") << 0x0100u << 0x017Fu;
        QTest::newRow("Greek and Coptic") << 0x0370u << 0x03FFu;
        QTest::newRow("Cyrillic and Cyrillic Supplement") << 0x0400u << 0x052Fu;
        QTest::newRow("capital sharp s") << 0x1E9Eu << 0x1E9Eu;
        QTest::newRow("Ohm, Kelvin and Angstrom signs") << 0x2126u << 0x212Bu;
    }
    void covered()
    {
        QFETCH(uint, first);
        QFETCH(uint, last);
        for (char32_t c = first; c <= last; ++c) {
            const char32_t folded = CaseFold::folded(c);
            QVERIFY2(folded == expected(c), qPrintable(hex(c) + " folds to " + hex(folded) + ", not " + hex(expected(c))));
            for (const char32_t related : {char32_t(QChar::toUpper(c)), char32_t(QChar::toLower(c)), char32_t(QChar::toCaseFolded(c))})
                QVERIFY2(CaseFold::folded(related) == folded, qPrintable(hex(c) + " and " + hex(related)));
        }
    }

    // Letters outside the covered scripts, and what is not a letter, stay as they are.
    void uncovered()
    {
        for (const char32_t c : {char32_t(0x0180), char32_t(0x01C4), char32_t(0x0531), char32_t(0x10A0), char32_t(0x1F08),
                                 char32_t(0xFF21), char32_t(0x1F600), char32_t('1'), char32_t('_')})
            QCOMPARE(uint(CaseFold::folded(c)), uint(c));
    }

    void texts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("folded");
        QTest::newRow("ASCII") << QByteArray("Parts_2024") << QByteArray("parts_2024");
        QTest::newRow("umlauts") << QString::fromUtf8("\xc3\x84\xc3\x96\xc3\x9c\xc3\xa4").toUtf8()
                                 << QString::fromUtf8("\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4").toUtf8();
        QTest::newRow("Greek with final sigma") << QStringLiteral("\u039B\u039F\u0393\u039F\u03A3 \u03bb\u03cc\u03b3\u03bf\u03c2").toUtf8()
                                                << QStringLiteral("\u03bb\u03bf\u03b3\u03bf\u03c3 \u03bb\u03cc\u03b3\u03bf\u03c3").toUtf8();
        QTest::newRow("Cyrillic") << QStringLiteral("\u0416\u0443\u0440\u043d\u0430\u043b \u0401").toUtf8()
                                  << QStringLiteral("\u0436\u0443\u0440\u043d\u0430\u043b \u0451").toUtf8();
        QTest::newRow("four-byte characters kept") << QString::fromUtf8("A\xf0\x9f\x98\x80").toUtf8()
                                                   << QString::fromUtf8("a\xf0\x9f\x98\x80").toUtf8();
        QTest::newRow("bytes that are not UTF-8 kept") << QByteArray("A\xff\xc3") << QByteArray("a\xff\xc3");
    }
    void texts()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, folded);
        QCOMPARE(QByteArray::fromStdString(CaseFold::folded(text.toStdString())), folded);
    }
};

QTEST_GUILESS_MAIN(TestVytDbCompareCaseFold)
#include "tst_vytdbcompare_casefold.moc"
