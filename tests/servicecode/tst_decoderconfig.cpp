/*
 * Checks DecoderConfig's rules for the default key and weight text, and how a decoder.ini is
 * applied. Rows start from known values so each setting can be seen to change or stay. The last
 * test writes a real ini into the application data folder and goes through load.
 */
#include "appstartup.h"
#include "decoderconfig.h"
#include "globalutility.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Weights = DecoderConfig::Weights;
// Needed so Weights can serve as a QtTest data column.
Q_DECLARE_METATYPE(Weights)

class TestDecoderConfig : public QObject
{
    Q_OBJECT

    static void writeFile(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        // A failed QVERIFY returns from this helper only; the calling test goes on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

private Q_SLOTS:
    // Runs once before any test, ahead of the appDataPath lookups in the last test.
    void initTestCase() { AppStartup::setIdentity(); }

    void builtInIsValid()
    {
        const DecoderConfig config = DecoderConfig::builtIn();
        QVERIFY(DecoderConfig::isValidDefaultKey(config.defaultKey));
        for (double weight : config.weights)
            QVERIFY(weight >= 0.0);
        // At least one built-in weight must be non-zero.
        QVERIFY(config.weights != Weights({0, 0, 0, 0}));
    }

    void validDefaultKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("valid");
        // The rows require exactly 12 characters with one underscore anywhere and upper-case
        // letters elsewhere; digits and lower case fail.
        QTest::newRow("placeholder") << "PELKO_SAMPLE" << true;
        QTest::newRow("underscore first") << "_ABCDEFGHIJK" << true;
        QTest::newRow("11 characters") << "PELKO_SAMPL" << false;
        QTest::newRow("13 characters") << "PELKO_SAMPLES" << false;
        QTest::newRow("no underscore") << "PELKOXSAMPLE" << false;
        QTest::newRow("two underscores") << "PELKO__AMPLE" << false;
        QTest::newRow("lower case") << "pelko_sample" << false;
        QTest::newRow("digit") << "PELKO_SAMPL1" << false;
        QTest::newRow("empty") << "" << false;
    }

    void validDefaultKey()
    {
        QFETCH(QString, key);
        QTEST(DecoderConfig::isValidDefaultKey(key), "valid");
    }

    void parseWeights_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<Weights>("weights");
        // Exactly four comma-separated numbers, blanks allowed, each finite, non-negative and
        // below 1e7.
        QTest::newRow("placeholder") << "0.37,0.61,1.13,0.29" << true << Weights {0.37, 0.61, 1.13, 0.29};
        QTest::newRow("blanks and integers") << " 1, 2 ,0,4 " << true << Weights {1, 2, 0, 4};
        QTest::newRow("three") << "1,2,3" << false << Weights {};
        QTest::newRow("five") << "1,2,3,4,5" << false << Weights {};
        QTest::newRow("negative") << "1,-2,3,4" << false << Weights {};
        QTest::newRow("not a number") << "1,x,3,4" << false << Weights {};
        QTest::newRow("empty item") << "1,,3,4" << false << Weights {};
        QTest::newRow("nan") << "nan,1,1,1" << false << Weights {};
        QTest::newRow("infinite") << "inf,1,1,1" << false << Weights {};
        QTest::newRow("too large") << "1e7,1,1,1" << false << Weights {};
        QTest::newRow("decimal comma") << "0,37;0,61" << false << Weights {};
    }

    void parseWeights()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        // Seeded with nines so a failed parse can be shown to leave the output untouched.
        const Weights before {9, 9, 9, 9};
        Weights weights = before;
        QCOMPARE(DecoderConfig::parseWeights(text, &weights), ok);
        if (ok)
            QTEST(weights, "weights");
        else
            QCOMPARE(weights, before);
    }

    void applyIniFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("key");
        QTest::addColumn<Weights>("weights");
        const QString key = "START_VALUES";
        const Weights start {1, 2, 3, 4};
        QTest::newRow("both") << QByteArray("[Decoder]\nDefaultKey=INSTALL_KEYS\nCheckWeights=0.5,0.25,2,0\n")
                              << "INSTALL_KEYS" << Weights {0.5, 0.25, 2, 0};
        // In QSettings' INI format an unquoted comma value reads as a string list and a quoted one
        // as a single string. Both rows must yield weights.
        QTest::newRow("quoted weights") << QByteArray("[Decoder]\nCheckWeights=\"0.5, 0.25, 2, 1\"\n") << key
                                        << Weights {0.5, 0.25, 2, 1};
        QTest::newRow("key only") << QByteArray("[Decoder]\nDefaultKey=KEYONLY_ABCD\n") << "KEYONLY_ABCD" << start;
        // Each setting is judged on its own: an invalid key keeps the start key, while the valid
        // weights still apply.
        QTest::newRow("invalid key ignored") << QByteArray("[Decoder]\nDefaultKey=short_key\nCheckWeights=1,1,1,1\n")
                                             << key << Weights {1, 1, 1, 1};
        QTest::newRow("invalid weights ignored")
            << QByteArray("[Decoder]\nDefaultKey=INSTALL_KEYS\nCheckWeights=1,1,1\n") << "INSTALL_KEYS" << start;
        // Only the [Decoder] section is read.
        QTest::newRow("other section") << QByteArray("[General]\nDefaultKey=INSTALL_KEYS\n") << key << start;
        QTest::newRow("empty file") << QByteArray() << key << start;
    }

    void applyIniFile()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("decoder.ini");
        writeFile(path, content);
        DecoderConfig config;
        config.defaultKey = "START_VALUES";
        config.weights = {1, 2, 3, 4};
        config.applyIniFile(path);
        QTEST(config.defaultKey, "key");
        QTEST(config.weights, "weights");
    }

    void missingIniChangesNothing()
    {
        DecoderConfig config = DecoderConfig::builtIn();
        // A missing file leaves both built-in values in place.
        config.applyIniFile(QStringLiteral("/nonexistent/decoder.ini"));
        QCOMPARE(config.defaultKey, DecoderConfig::builtIn().defaultKey);
        QCOMPARE(config.weights, DecoderConfig::builtIn().weights);
    }

    void loadReadsTheApplicationDataFolder()
    {
        const QStringList paths = DecoderConfig::iniSearchPaths();
        // Application folder first, application data folder second.
        QCOMPARE(paths, QStringList({QCoreApplication::applicationDirPath() + "/decoder.ini",
                                     GlobalUtility::appDataPath() + "/decoder.ini"}));
        QVERIFY(QDir().mkpath(GlobalUtility::appDataPath()));
        writeFile(paths.last(), "[Decoder]\nCheckWeights=2,3,5,7\n");
        const DecoderConfig config = DecoderConfig::load();
        // Removed before the comparisons, so a failed check does not leave the file behind for
        // later runs.
        QFile::remove(paths.last());
        QCOMPARE(config.weights, Weights({2, 3, 5, 7}));
        // The ini sets no key, so the built-in key stays.
        QCOMPARE(config.defaultKey, DecoderConfig::builtIn().defaultKey);
    }
};

QTEST_GUILESS_MAIN(TestDecoderConfig)
#include "tst_decoderconfig.moc"
