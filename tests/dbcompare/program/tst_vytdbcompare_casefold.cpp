#include "casefold.h"
#include "casefoldtable.h"
#include "sheetnamer.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

// The comparison program's case folding of sheet names: Unicode's full case folding, held
// against Unicode's own CaseFolding.txt and against Qt's Unicode data for every character,
// and the sheet names it keeps apart, also where folding changes a name's length.
class TestVytDbCompareCaseFold : public QObject
{
    Q_OBJECT

    static QString hex(char32_t c) { return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper(); }

    static QString hex(const std::u32string &characters)
    {
        QStringList parts;
        for (const char32_t c : characters)
            parts << hex(c);
        return parts.join(QLatin1Char(' '));
    }

    static QString folded(const QString &text)
    {
        return QString::fromStdString(CaseFold::folded(text.toStdString()));
    }

    static QString fromUcs4(char32_t c) { return QString::fromUcs4(&c, 1); }

    // The full case folding of CaseFolding.txt: status C, and F where a character folds to
    // more than one.
    static bool readCaseFolding(QHash<char32_t, std::u32string> &folding, QString &version)
    {
        QFile file(QStringLiteral(PELKO_CASEFOLDING));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        static const QRegularExpression versionLine(QStringLiteral("^#\\s*CaseFolding-(\\d+\\.\\d+\\.\\d+)\\.txt"));
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine());
            const QRegularExpressionMatch match = versionLine.match(line);
            if (match.hasMatch())
                version = match.captured(1);
            const QStringList fields = line.section(QLatin1Char('#'), 0, 0).split(QLatin1Char(';'));
            const QString status = fields.value(1).trimmed();
            if (fields.size() < 3 || (status != QLatin1String("C") && status != QLatin1String("F")))
                continue;
            std::u32string mapping;
            for (const QString &part : fields[2].split(QLatin1Char(' '), Qt::SkipEmptyParts))
                mapping += static_cast<char32_t>(part.toUInt(nullptr, 16));
            folding.insert(static_cast<char32_t>(fields[0].trimmed().toUInt(nullptr, 16)), mapping);
        }
        return !folding.isEmpty();
    }

private Q_SLOTS:
    // Every character folds as CaseFolding.txt says, and the table is from the same version.
    void agreesWithCaseFoldingTxt()
    {
        QHash<char32_t, std::u32string> folding;
        QString version;
        QVERIFY2(readCaseFolding(folding, version), PELKO_CASEFOLDING);
        QVERIFY2(version == QLatin1String(CaseFoldTable::unicodeVersion),
                 qPrintable("the table is from Unicode " + QString::fromLatin1(CaseFoldTable::unicodeVersion) + ", "
                            + PELKO_CASEFOLDING + " from " + version + ": run tools/vyt-dbcompare/casefoldtable.py"));
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            const std::u32string expected = folding.value(c, std::u32string(1, c));
            const std::u32string actual = CaseFold::folded(c);
            QVERIFY2(actual == expected, qPrintable(hex(c) + " folds to " + hex(actual) + ", not " + hex(expected)));
        }
    }

    // Against Qt's Unicode data, for every character that Qt knows: a character that folds
    // to one folds as Qt's simple folding has it, and a character folds as its upper, lower
    // and title case do. Only the Turkic i's differ, whose own mappings full folding leaves
    // out: capital I with dot above folds to i and a combining dot, dotless i to itself.
    void agreesWithQt()
    {
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            if (QChar::unicodeVersion(c) == QChar::Unicode_Unassigned || QChar::isSurrogate(c))
                continue;
            const std::u32string own = CaseFold::folded(c);
            if (own.size() == 1)
                QVERIFY2(own[0] == QChar::toCaseFolded(c), qPrintable(hex(c) + " folds to " + hex(own)));
            if (c == 0x0130 || c == 0x0131)
                continue;
            for (const char32_t related : {QChar::toUpper(c), QChar::toLower(c), QChar::toTitleCase(c)})
                QVERIFY2(folded(fromUcs4(related)) == folded(fromUcs4(c)), qPrintable(hex(c) + " and " + hex(related)));
        }
    }

    // Names that differ only in case, in every script, fold alike and so get two sheets.
    void pairs_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("fullwidth") << QStringLiteral("\uFF41") << QStringLiteral("\uFF21");
        QTest::newRow("Armenian") << QStringLiteral("\u0531") << QStringLiteral("\u0561");
        QTest::newRow("Georgian") << QStringLiteral("\u10A0") << QStringLiteral("\u2D00");
        QTest::newRow("Cherokee") << QStringLiteral("\u13A0") << QStringLiteral("\uAB70");
        QTest::newRow("DZ with caron") << QStringLiteral("\u01C4") << QStringLiteral("\u01C6");
        QTest::newRow("Deseret, beyond U+FFFF") << QString::fromUcs4(U"\U00010400") << QString::fromUcs4(U"\U00010428");
        QTest::newRow("capital sharp s and ss") << QStringLiteral("\u1E9E") << QStringLiteral("ss");
        QTest::newRow("I with dot above and i with a combining dot") << QStringLiteral("\u0130") << QStringLiteral("i\u0307");
    }
    void pairs()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QCOMPARE(folded(first), folded(second));
        SheetNamer namer;
        QCOMPARE(QString::fromStdString(namer.take(first.toStdString())), first);
        QCOMPARE(QString::fromStdString(namer.take(second.toStdString())), second + QStringLiteral(" (2)"));
    }

    void texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ASCII") << "Parts_2024" << "parts_2024";
        QTest::newRow("umlauts") << QStringLiteral("\u00C4\u00D6\u00DC\u00E4") << QStringLiteral("\u00E4\u00F6\u00FC\u00E4");
        QTest::newRow("sharp s") << QStringLiteral("Stra\u00DFe") << QStringLiteral("strasse");
        QTest::newRow("Greek with final sigma") << QStringLiteral("\u039B\u039F\u0393\u039F\u03A3 \u03bb\u03cc\u03b3\u03bf\u03c2")
                                                << QStringLiteral("\u03bb\u03bf\u03b3\u03bf\u03c3 \u03bb\u03cc\u03b3\u03bf\u03c3");
        QTest::newRow("Cyrillic") << QStringLiteral("\u0416\u0443\u0440\u043d\u0430\u043b \u0401")
                                  << QStringLiteral("\u0436\u0443\u0440\u043d\u0430\u043b \u0451");
        QTest::newRow("Armenian ligature") << QStringLiteral("\u0587") << QStringLiteral("\u0565\u0582");
        QTest::newRow("Cherokee small letters fold to capitals") << QStringLiteral("\uAB70\u13A1") << QStringLiteral("\u13A0\u13A1");
        QTest::newRow("kept: digits, signs, dotless i, small letters, emoji")
            << QString::fromUtf8("1_\u0131\u0180\xf0\x9f\x98\x80") << QString::fromUtf8("1_\u0131\u0180\xf0\x9f\x98\x80");
    }
    void texts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(folded(text), expected);
    }

    void bytesThatAreNotUtf8()
    {
        QCOMPARE(CaseFold::folded(std::string("A\xff\xc3")), std::string("a\xff\xc3"));
    }

    // Where folding makes a name longer or shorter, the sheet names still have at most 31
    // UTF-16 units and differ from each other when folded.
    void lengthChangingFolds_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("sheets");
        const QString sharpS = QStringLiteral("\u00DF");
        const QString capitalSharpS = QStringLiteral("\u1E9E");
        QTest::newRow("sharp s, SS, ss, capital sharp s") << QStringList{sharpS, "SS", "ss", capitalSharpS}
                                                         << QStringList{sharpS, "SS (2)", "ss (3)", capitalSharpS + " (4)"};
        QTest::newRow("15 sharp s and 30 S") << QStringList{sharpS.repeated(15), QString("S").repeated(30)}
                                             << QStringList{sharpS.repeated(15), QString("S").repeated(27) + " (2)"};
        QTest::newRow("31 sharp s and 31 capital sharp s") << QStringList{sharpS.repeated(31), capitalSharpS.repeated(31)}
                                                           << QStringList{sharpS.repeated(31), capitalSharpS.repeated(27) + " (2)"};
        QTest::newRow("ligature ffi and FFI") << QStringList{QStringLiteral("\uFB03"), "FFI"}
                                              << QStringList{QStringLiteral("\uFB03"), "FFI (2)"};
        // 16 sharp s fold to 32 s; 32 s are cut to 31, which is another name.
        QTest::newRow("a fold longer than a sheet name") << QStringList{sharpS.repeated(16), QString("s").repeated(32)}
                                                         << QStringList{sharpS.repeated(16), QString("s").repeated(31)};
    }
    void lengthChangingFolds()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, sheets);
        SheetNamer namer;
        QStringList taken;
        for (const QString &name : names)
            taken << QString::fromStdString(namer.take(name.toStdString()));
        QCOMPARE(taken, sheets);
        QSet<QString> folds;
        for (const QString &sheet : taken) {
            QVERIFY2(sheet.size() <= 31, qPrintable(sheet));
            folds.insert(folded(sheet));
        }
        QCOMPARE(folds.size(), taken.size());
    }
};

QTEST_GUILESS_MAIN(TestVytDbCompareCaseFold)
#include "tst_vytdbcompare_casefold.moc"
