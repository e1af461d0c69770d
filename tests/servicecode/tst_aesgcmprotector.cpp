/*
 * Exercises AesGcmProtector against key files in temporary folders. It covers round trips, a new
 * sealed value per call, key reuse across instances, owner-only file mode, and refusal of damaged
 * input or a foreign key. It also checks that a malformed key file is replaced on next use.
 */
#include "aesgcmprotector.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestAesGcmProtector : public QObject
{
    Q_OBJECT

    static int mode(const QString &path)
    {
        struct stat info;
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return -1;
        return int(info.st_mode & 0777);
    }

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("key") << QByteArray("PELKO_SAMPLE");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("utf-8 with zero byte") << QByteArray("Schl\xc3\xbc" "ssel\0x", 11);
        QTest::newRow("long") << QByteArray(5000, 'k');
    }

    void roundTrip()
    {
        QFETCH(QByteArray, plain);
        QTemporaryDir dir;
        // The subfolders do not exist yet, so a successful protect implies the protector creates
        // them.
        const QString keyFile = dir.filePath("sub/folder/protection.key");
        AesGcmProtector protector(keyFile);
        const QByteArray sealed = protector.protect(plain);
        QVERIFY(!sealed.isEmpty());
        // An empty array is contained in any array, so the check is skipped for the empty row.
        QVERIFY(!plain.isEmpty() ? !sealed.contains(plain) : true);
        // A fresh nonce every time.
        QVERIFY(protector.protect(plain) != sealed);

        // Another protector over the same key file opens it: the key is kept, not made anew.
        AesGcmProtector again(keyFile);
        QByteArray opened;
        QVERIFY(again.unprotect(sealed, &opened));
        QCOMPARE(opened, plain);
    }

    void keyFileIsOwnerOnly()
    {
        QTemporaryDir dir;
        const QString keyFile = dir.filePath("protection.key");
        AesGcmProtector protector(keyFile);
        // Construction alone writes nothing; the key file appears with the first protect.
        QVERIFY(!QFileInfo::exists(keyFile)); // made on first use only
        QVERIFY(!protector.protect("x").isEmpty());
        QCOMPARE(mode(keyFile), 0600);
        // The key file holds exactly 32 bytes.
        QCOMPARE(QFileInfo(keyFile).size(), qint64(32));

        // A widened mode is narrowed again when the key is read.
        QVERIFY(::chmod(QFile::encodeName(keyFile).constData(), 0644) == 0);
        AesGcmProtector reader(keyFile);
        QVERIFY(!reader.protect("y").isEmpty());
        QCOMPARE(mode(keyFile), 0600);
    }

    void damagedValuesDoNotOpen()
    {
        QTemporaryDir dir;
        AesGcmProtector protector(dir.filePath("protection.key"));
        const QByteArray sealed = protector.protect("PELKO_SAMPLE");
        QByteArray opened = "unchanged";
        // Flips the lowest bit of each byte in turn; the index goes into the failure message.
        for (int i = 0; i < sealed.size(); ++i) {
            QByteArray damaged = sealed;
            damaged[i] = char(damaged.at(i) ^ 0x01);
            QVERIFY2(!protector.unprotect(damaged, &opened), qPrintable(QString::number(i)));
        }
        QVERIFY(!protector.unprotect(sealed.left(sealed.size() - 1), &opened));
        QVERIFY(!protector.unprotect(QByteArray(), &opened));
        // No failing call may have written to the output, so it still holds its initial text.
        QCOMPARE(opened, QByteArray("unchanged"));

        // Another user's (another file's) key does not open it either.
        AesGcmProtector other(dir.filePath("other.key"));
        QVERIFY(!other.unprotect(sealed, &opened));
    }

    void brokenKeyFileIsReplaced()
    {
        QTemporaryDir dir;
        const QString keyFile = dir.filePath("protection.key");
        const QByteArray sealed = AesGcmProtector(keyFile).protect("old");
        {
            QFile file(keyFile);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Nine bytes cannot be a valid key, so the next protector must discard this file.
            file.write("too short");
        }
        AesGcmProtector protector(keyFile);
        QByteArray opened;
        QVERIFY(!protector.unprotect(sealed, &opened));
        const QByteArray fresh = protector.protect("new");
        QVERIFY(!fresh.isEmpty());
        QCOMPARE(mode(keyFile), 0600);
        // A separate instance opens the fresh value, so the replacement key was written to the
        // file.
        QVERIFY(AesGcmProtector(keyFile).unprotect(fresh, &opened));
        QCOMPARE(opened, QByteArray("new"));
    }
};

QTEST_GUILESS_MAIN(TestAesGcmProtector)
#include "tst_aesgcmprotector.moc"
