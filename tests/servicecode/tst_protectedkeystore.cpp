/*
 * Tests ProtectedKeyStore, which keeps a key in QSettings under settingsGroup/settingsKey. Keys
 * written by store carry protectedPrefix and depend on the AesGcmProtector key file in the
 * application-data folder. Values without the prefix are read as Base64 of UTF-8 text. An absent
 * or unreadable protected value yields the fallback passed to load. The helpers reach the same
 * settings entry directly to seed it or inspect what the store wrote.
 */
#include "aesgcmprotector.h"
#include "appstartup.h"
#include "globalutility.h"
#include "protectedkeystore.h"

#include <QFile>
#include <QSettings>
#include <QtTest>

#include <sys/stat.h>

class TestProtectedKeyStore : public QObject
{
    Q_OBJECT

    static QString storedValue()
    {
        QSettings settings;
        return settings.value(ProtectedKeyStore::settingsGroup + "/" + ProtectedKeyStore::settingsKey).toString();
    }

    static void writeStoredValue(const QString &value)
    {
        QSettings settings;
        settings.setValue(ProtectedKeyStore::settingsGroup + "/" + ProtectedKeyStore::settingsKey, value);
    }

    // sync flushes pending writes so the file read matches the last setValue; a file that cannot
    // be opened gives an empty array.
    static QByteArray settingsFileContent()
    {
        QSettings settings;
        settings.sync();
        QFile file(settings.fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    // Sets the application identity once, before any QSettings use.
    void initTestCase() { AppStartup::setIdentity(); }

    void init()
    {
        QSettings settings;
        // Clears settings before each test so no stored value leaks between rows.
        settings.clear();
    }

    void nothingStoredGivesFallback()
    {
        ProtectedKeyStore store;
        QCOMPARE(store.load("FALLBACK_KEY"), QStringLiteral("FALLBACK_KEY"));
    }

    void protectedRoundTrip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("placeholder") << "PELKO_SAMPLE";
        QTest::newRow("non-ASCII") << "Schlüssel_€";
        QTest::newRow("empty") << "";
        QTest::newRow("long") << QString(300, QLatin1Char('Q'));
    }

    void protectedRoundTrip()
    {
        QFETCH(QString, key);
        ProtectedKeyStore store;
        store.store(key);
        QVERIFY(storedValue().startsWith(ProtectedKeyStore::protectedPrefix));
        // A new store (as after a restart) reads it back.
        QCOMPARE(ProtectedKeyStore().load("FALLBACK_KEY"), key);

        // Neither the key nor its plain Base64 or UTF-8 form is in the settings file.
        const QByteArray content = settingsFileContent();
        // The entry name must appear, so the absence checks below run against a file that was
        // actually written.
        QVERIFY(content.contains("lastUsedKey"));
        // An empty key is contained in any content, so the absence checks are skipped for it.
        if (!key.isEmpty()) {
            QVERIFY(!content.contains(key.toUtf8()));
            QVERIFY(!content.contains(key.toUtf8().toBase64()));
            QVERIFY(!content.contains(key.toUtf8().toBase64(QByteArray::OmitTrailingEquals)));
        }
        // The key file sits in the application-data folder, readable by its owner only.
        const QString keyFile = GlobalUtility::appDataPath() + "/" + AesGcmProtector::keyFileName;
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(keyFile).constData(), &info), 0);
        // Only the permission bits are compared: read and write for the owner, nothing for group
        // or others.
        QCOMPARE(int(info.st_mode & 0777), 0600);
    }

    void plainFormIsRead_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("key");
        QTest::newRow("Base64 of the key") << QString::fromLatin1(QByteArray("PELKO_SAMPLE").toBase64()) << "PELKO_SAMPLE";
        QTest::newRow("UTF-8") << QString::fromLatin1(QString("Schlüssel").toUtf8().toBase64()) << "Schlüssel";
        // Decoding stops at the first zero byte, so AB\0CD gives AB.
        QTest::newRow("up to the first zero byte") << QString::fromLatin1(QByteArray("AB\0CD", 5).toBase64()) << "AB";
        // Spaces and characters outside the Base64 alphabet are dropped before decoding.
        QTest::newRow("non-Base64 characters skipped") << "UE VM*S0 8=" << "PELKO";
        // A present but empty value gives an empty key, unlike an absent value, which gives the
        // fallback.
        QTest::newRow("empty") << "" << "";
    }

    void plainFormIsRead()
    {
        QFETCH(QString, stored);
        writeStoredValue(stored);
        QTEST(ProtectedKeyStore().load("FALLBACK_KEY"), "key");
    }

    void plainFormIsReplacedOnWrite()
    {
        writeStoredValue(QString::fromLatin1(QByteArray("OLD_PLAIN").toBase64()));
        ProtectedKeyStore store;
        QCOMPARE(store.load("FALLBACK_KEY"), QStringLiteral("OLD_PLAIN"));
        store.store("NEW_KEY");
        QVERIFY(storedValue().startsWith(ProtectedKeyStore::protectedPrefix));
        // Storing replaces the old plain Base64 entry rather than leaving it beside the new one.
        QVERIFY(!settingsFileContent().contains(QByteArray("OLD_PLAIN").toBase64()));
        QCOMPARE(store.load("FALLBACK_KEY"), QStringLiteral("NEW_KEY"));
    }

    void unreadableProtectedValueGivesFallback_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("damaged") << ProtectedKeyStore::protectedPrefix + "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
        // Both a damaged payload and a bare prefix fall back rather than returning partial text.
        QTest::newRow("prefix only") << ProtectedKeyStore::protectedPrefix;
    }

    void unreadableProtectedValueGivesFallback()
    {
        QFETCH(QString, stored);
        writeStoredValue(stored);
        QCOMPARE(ProtectedKeyStore().load("FALLBACK_KEY"), QStringLiteral("FALLBACK_KEY"));
    }
};

QTEST_GUILESS_MAIN(TestProtectedKeyStore)
#include "tst_protectedkeystore.moc"
