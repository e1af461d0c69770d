#include "globalutility.h"
#include "appstartup.h"
#include "messagecollector.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Application-data folder, copying a file with its hash companion, and file digests.
class TestGlobalUtility : public QObject
{
    Q_OBJECT

    enum Start { NoCopy, UnchangedCopy, OutdatedCopy, OnlyFileCopied, UnreadableHashCopy, SourceMissing };

    QTemporaryDir m_source;

    static void write(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
        f.write(content);
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QString toolsDir() const { return GlobalUtility::appDataPath() + QStringLiteral("/tools"); }

private Q_SLOTS:
    void initTestCase()
    {
        AppStartup::setIdentity();
        QVERIFY(m_source.isValid());
    }

    void init()
    {
        QDir(toolsDir()).removeRecursively();
        write(m_source.filePath(QStringLiteral("tool.exe")), "program v2");
        write(m_source.filePath(QStringLiteral("tool.hash")), "v2\nnotes");
    }

    void setupAppDataLocation()
    {
        QDir(GlobalUtility::appDataPath()).removeRecursively();
        {
            MessageCollector log;
            QVERIFY(GlobalUtility::setupAppDataLocation());
            QVERIFY(log.messages().join('\n').contains(QStringLiteral("(setupAppDataLocation) CREATING")));
        }
        QVERIFY(QDir(GlobalUtility::appDataPath()).exists());
        QVERIFY(GlobalUtility::setupAppDataLocation());

        // A data folder that cannot be made (a file stands in the way) is reported, not fatal.
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        write(m_source.filePath(QStringLiteral("blocker")), "x");
        qputenv("XDG_DATA_HOME", m_source.filePath(QStringLiteral("blocker")).toLocal8Bit());
        MessageCollector log;
        const bool ok = GlobalUtility::setupAppDataLocation();
        qputenv("XDG_DATA_HOME", saved);
        QVERIFY(!ok);
        QVERIFY(log.messages().join('\n').contains(QStringLiteral("ERROR: creating")));
    }

    void copyWithHashCheck_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QByteArray>("fileAfter");

        const QString tag = QStringLiteral("[GlobalUtility] (copyToAppData) ");
        QTest::newRow("no earlier copy") << int(NoCopy) << true
                                         << tag + QStringLiteral("files not exists on disk -> writeToDisk set to true")
                                         << QByteArray("program v2");
        QTest::newRow("unchanged hash keeps the copy")
            << int(UnchangedCopy) << true << tag + QStringLiteral("files are unchanged") << QByteArray("local copy");
        QTest::newRow("new hash replaces the copy")
            << int(OutdatedCopy) << true << tag + QStringLiteral("hashCheck result: true") << QByteArray("program v2");
        QTest::newRow("hash file deleted by hand")
            << int(OnlyFileCopied) << true << tag + QStringLiteral("files not exists on disk -> writeToDisk set to true")
            << QByteArray("program v2");
        QTest::newRow("unreadable hash file keeps the copy")
            << int(UnreadableHashCopy) << true << tag + QStringLiteral("files are unchanged") << QByteArray("local copy");
        QTest::newRow("missing source") << int(SourceMissing) << false
                                        << tag + QStringLiteral("Writing file to disk result: false false : false")
                                        << QByteArray("<missing>");
    }
    void copyWithHashCheck()
    {
        QFETCH(int, start);
        QFETCH(bool, result);
        QFETCH(QString, logLine);
        QFETCH(QByteArray, fileAfter);

        const QString destFile = toolsDir() + QStringLiteral("/tool.exe");
        const QString destHash = toolsDir() + QStringLiteral("/tool.hash");
        QDir().mkpath(toolsDir());
        switch (start) {
        case UnchangedCopy:
            write(destFile, "local copy");
            write(destHash, "v2\nother notes");
            break;
        case OutdatedCopy:
            write(destFile, "local copy");
            write(destHash, "v1\nnotes");
            break;
        case OnlyFileCopied:
            write(destFile, "local copy");
            break;
        case UnreadableHashCopy:
            write(destFile, "local copy");
            QDir().mkpath(destHash); // exists, but cannot be opened as a file
            break;
        case SourceMissing:
            QFile::remove(m_source.filePath(QStringLiteral("tool.exe")));
            QFile::remove(m_source.filePath(QStringLiteral("tool.hash")));
            break;
        }

        MessageCollector log;
        QCOMPARE(GlobalUtility::copyToAppData(m_source.filePath(QStringLiteral("tool.exe")), QStringLiteral("tools"), true),
                 result);
        QVERIFY2(log.contains(logLine), qPrintable(log.messages().join('\n')));
        QCOMPARE(read(destFile), fileAfter);
        if (fileAfter == "program v2") {
            QCOMPARE(read(destHash), QByteArray("v2\nnotes"));
            // Owner rwx, execute for group and others (the "user" bits mirror the owner here).
            QCOMPARE(QFile::permissions(destFile) & 0x7077, QFile::Permissions(0x7011));
        }
    }

    void hashFileSharesCompleteBaseName()
    {
        write(m_source.filePath(QStringLiteral("a.b.exe")), "program");
        write(m_source.filePath(QStringLiteral("a.b.hash")), "h1");
        QVERIFY(GlobalUtility::copyToAppData(m_source.filePath(QStringLiteral("a.b.exe")), QStringLiteral("tools"), true));
        QCOMPARE(read(toolsDir() + QStringLiteral("/a.b.hash")), QByteArray("h1"));
    }

    void copyWithoutHashCheckReplacesBoth()
    {
        QDir().mkpath(toolsDir());
        write(toolsDir() + QStringLiteral("/tool.exe"), "local copy");
        write(toolsDir() + QStringLiteral("/tool.hash"), "v2\nnotes");
        const QFile::Permissions sourcePerms = QFile::permissions(m_source.filePath(QStringLiteral("tool.exe")));
        MessageCollector log;
        QVERIFY(GlobalUtility::copyToAppData(m_source.filePath(QStringLiteral("tool.exe")), QStringLiteral("tools"), false));
        QVERIFY(log.contains(QStringLiteral("[GlobalUtility](copyToAppData) checkHash not requested")));
        QCOMPARE(read(toolsDir() + QStringLiteral("/tool.exe")), QByteArray("program v2"));
        QCOMPARE(QFile::permissions(toolsDir() + QStringLiteral("/tool.exe")), sourcePerms);
    }

    void fileHash_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("small file") << QByteArray("W358 report\r\n");
        QTest::newRow("several blocks") << QByteArray(200000, 'x');
    }
    void fileHash()
    {
        QFETCH(QByteArray, content);
        const QString path = m_source.filePath(QStringLiteral("hashme.txt"));
        write(path, content);
        const QByteArray digest = GlobalUtility::instance()->getFileHash(path, QCryptographicHash::Sha256);
        QCOMPARE(digest.size(), 32);
        QCOMPARE(digest, QCryptographicHash::hash(content, QCryptographicHash::Sha256));
    }

    void fileHashOfMissingFileIsEmpty()
    {
        QVERIFY(GlobalUtility::instance()->getFileHash(m_source.filePath(QStringLiteral("nope")), QCryptographicHash::Sha256)
                    .isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGlobalUtility)
#include "tst_globalutility.moc"
