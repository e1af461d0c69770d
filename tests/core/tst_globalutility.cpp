/*
 * Tests GlobalUtility in three areas: creating the application-data folder, the copyToAppData
 * copy, and getFileHash. copyToAppData copies a program, together with the .hash file that shares
 * its complete base name, into a subfolder of that data folder. copyWithHashCheck sets up a
 * different earlier copy for each Start value, runs the copy with hash checking, and then checks
 * the returned flag, one expected log line, the resulting bytes and the permission bits. init
 * clears the tools folder and rewrites the source program and hash file before every slot, so each
 * row starts from the same source. The hash tests compare against QCryptographicHash over the same
 * bytes, first on one thread and then on eight at once.
 */
#include "globalutility.h"
#include "appstartup.h"
#include "messagecollector.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Application-data folder, copying a file with its hash companion, and file digests.
class TestGlobalUtility : public QObject
{
    Q_OBJECT

    // Marks a file immutable (chattr +i) while it lives, so that not even root can delete it,
    // as Windows refuses to delete a program that runs. Needs CAP_LINUX_IMMUTABLE and a file
    // system that has the flag (ext4, xfs, btrfs); locked() says whether it took.
    class ImmutableFile
    {
    public:
        explicit ImmutableFile(const QString &path)
            : m_descriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
        {
            // If open fails, the descriptor is negative and no ioctl is tried, so locked() reports
            // false.
            m_locked = m_descriptor >= 0 && setImmutable(true);
        }
        ~ImmutableFile()
        {
            // unlock() must come before close, because clearing the flag needs the still-open
            // descriptor; without this step the file would stay undeletable after the test.
            unlock();
            if (m_descriptor >= 0)
                ::close(m_descriptor);
        }
        bool locked() const { return m_locked; }
        void unlock()
        {
            // Clearing is tried only after a successful set; m_locked is reset either way, so a
            // second unlock, such as the destructor's after an explicit call, does nothing.
            if (m_locked)
                setImmutable(false);
            m_locked = false;
        }

    private:
        bool setImmutable(bool on)
        {
            int flags = 0;
            // Read-modify-write: the current flags are fetched first, so that only the immutable
            // bit changes and every other attribute is kept.
            if (::ioctl(m_descriptor, FS_IOC_GETFLAGS, &flags) != 0)
                return false;
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            return ::ioctl(m_descriptor, FS_IOC_SETFLAGS, &flags) == 0;
        }

        // Negative when open failed; the destructor closes it only when it is valid.
        int m_descriptor;
        bool m_locked = false;
    };

    // Each value names the state of the destination, or of the source, that copyWithHashCheck
    // builds before the copy; the data table carries it as an int.
    enum Start {
        NoCopy,
        UnchangedCopy,
        OutdatedCopy,
        OnlyFileCopied,
        UnreadableHashCopy,
        // Source program and hash file are both removed, and nothing exists at the destination.
        SourceMissing,
        // The hash files' first line is the program's SHA-256, as the build writes it.
        IntactDigestCopy,
        DamagedDigestCopy,
    };

    // Holds the source tool.exe and tool.hash that init rewrites, plus the scratch files of the
    // hash tests.
    QTemporaryDir m_source;

    static void write(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        // QVERIFY2 returns from this helper only, so a failed open marks the test failed, but the
        // caller carries on.
        QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
        f.write(content);
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        // A marker in place of the content, so a missing file compares unequal to any expected
        // bytes, including an empty file's.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The bytes (7 i + 3) mod 256 for i = 0, 1, ...: every byte value, none of the blocks zero.
    static QByteArray patterned(int size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = char((i * 7 + 3) % 256);
        return bytes;
    }
    QString toolsDir() const { return GlobalUtility::appDataPath() + QStringLiteral("/tools"); }

private Q_SLOTS:
    void initTestCase()
    {
        // Runs before every other slot, so the identity is in place before any data path is
        // computed.
        AppStartup::setIdentity();
        QVERIFY(m_source.isValid());
    }

    void init()
    {
        // Each row starts without earlier copies; the first line of the source hash file, v2, is
        // what the destination hash files are compared with.
        QDir(toolsDir()).removeRecursively();
        write(m_source.filePath(QStringLiteral("tool.exe")), "program v2");
        write(m_source.filePath(QStringLiteral("tool.hash")), "v2\nnotes");
    }

    void setupAppDataLocation()
    {
        // Removing the folder first makes the first call take the creating branch, which its log
        // line confirms.
        QDir(GlobalUtility::appDataPath()).removeRecursively();
        {
            MessageCollector log;
            QVERIFY(GlobalUtility::setupAppDataLocation());
            QVERIFY(log.messages().join('\n').contains(QStringLiteral("(setupAppDataLocation) CREATING")));
        }
        QVERIFY(QDir(GlobalUtility::appDataPath()).exists());
        // A second call on a folder that already exists still succeeds.
        QVERIFY(GlobalUtility::setupAppDataLocation());

        // A data folder that cannot be made (a file stands in the way) is reported, not fatal.
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        write(m_source.filePath(QStringLiteral("blocker")), "x");
        // Pointing XDG_DATA_HOME at a regular file makes any folder beneath it impossible to
        // create.
        qputenv("XDG_DATA_HOME", m_source.filePath(QStringLiteral("blocker")).toLocal8Bit());
        MessageCollector log;
        const bool ok = GlobalUtility::setupAppDataLocation();
        // Restored before the checks, so a failing QVERIFY cannot leave the environment pointing
        // at the blocker for later slots.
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
        // Only the first line of the hash file is compared: v2 matches the source even though the
        // notes differ, so the local copy is kept.
        QTest::newRow("unchanged hash keeps the copy")
            << int(UnchangedCopy) << true << tag + QStringLiteral("files are unchanged") << QByteArray("local copy");
        QTest::newRow("new hash replaces the copy")
            << int(OutdatedCopy) << true << tag + QStringLiteral("hashCheck result: true") << QByteArray("program v2");
        // A program whose hash file is missing counts as not copied and is replaced.
        QTest::newRow("hash file deleted by hand")
            << int(OnlyFileCopied) << true << tag + QStringLiteral("files not exists on disk -> writeToDisk set to true")
            << QByteArray("program v2");
        // A hash file that exists but cannot be read is treated like an unchanged one, so the copy
        // stays.
        QTest::newRow("unreadable hash file keeps the copy")
            << int(UnreadableHashCopy) << true << tag + QStringLiteral("files are unchanged") << QByteArray("local copy");
        // Where the first line is a SHA-256 digest, the installed file must still have it.
        QTest::newRow("same digest, intact copy kept")
            << int(IntactDigestCopy) << true << tag + QStringLiteral("files are unchanged") << QByteArray("program v2");
        // Both hash files hold the same digest, but the installed bytes no longer hash to it, so
        // the copy is replaced despite the matching hash files.
        QTest::newRow("same digest, damaged copy replaced")
            << int(DamagedDigestCopy) << true
            << tag + QStringLiteral("WARN: installed file does not match its hash file -> writeToDisk set to true")
            << QByteArray("program v2");
        // Without a source, the call returns false and no destination file appears.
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
        // The folder must exist before the start states write into it.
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
        case IntactDigestCopy:
        case DamagedDigestCopy: {
            const QByteArray digest = QCryptographicHash::hash("program v2", QCryptographicHash::Sha256).toHex() + "\nnotes";
            write(m_source.filePath(QStringLiteral("tool.hash")), digest);
            write(destHash, digest);
            // The intact case keeps bytes whose SHA-256 is that digest; the damaged case puts
            // other bytes under the same hash file.
            write(destFile, start == IntactDigestCopy ? "program v2" : "program v2, overwritten by a report");
            break;
        }
        }
        // A mode that a new copy would not have, to tell the kept copy by.
        const bool copyKept = start == IntactDigestCopy;
        // 0600 lacks the execute bits that a fresh copy gets, so if the file still shows 0600
        // afterwards, it was not rewritten.
        if (copyKept)
            QVERIFY(QFile::setPermissions(destFile, QFile::ReadOwner | QFile::WriteOwner));

        MessageCollector log;
        QCOMPARE(GlobalUtility::copyToAppData(m_source.filePath(QStringLiteral("tool.exe")), QStringLiteral("tools"), true),
                 result);
        // On failure the whole log is printed, to show which lines came instead.
        QVERIFY2(log.contains(logLine), qPrintable(log.messages().join('\n')));
        QCOMPARE(read(destFile), fileAfter);
        if (copyKept) {
            // QFile::Permissions has four hex digits, for owner, user, group and other; the mask
            // keeps the last three, so 0x0600 means read and write for the user and nothing for
            // group or other.
            QCOMPARE(QFile::permissions(destFile) & 0x0777, QFile::Permissions(0x0600));
        } else if (fileAfter == "program v2") {
            // A fresh copy also brings the source's hash file along, byte for byte.
            QCOMPARE(read(destHash), read(m_source.filePath(QStringLiteral("tool.hash"))));
            // Owner rwx, execute for group and others (the "user" bits mirror the owner here).
            QCOMPARE(QFile::permissions(destFile) & 0x7077, QFile::Permissions(0x7011));
        }
    }

    // The old program cannot be deleted (on Windows while it runs): the update fails, and the
    // next call, once the program can go, still installs the new one.
    void failedUpdateIsRetried()
    {
        const QString destFile = toolsDir() + QStringLiteral("/tool.exe");
        const QString destHash = toolsDir() + QStringLiteral("/tool.hash");
        QDir().mkpath(toolsDir());
        write(destFile, "program v1");
        write(destHash, "v1\nnotes");
        const QString tag = QStringLiteral("[GlobalUtility] (copyToAppData) ");
        {
            // While the old program is immutable, copyToAppData still sees the new hash but cannot
            // remove the old file.
            ImmutableFile running(destFile);
            // Without the capability, or on a file system without the flag, the ioctl fails and
            // the slot is skipped rather than failed.
            if (!running.locked())
                QSKIP("A file cannot be made undeletable here (chattr +i needs CAP_LINUX_IMMUTABLE and ext4, xfs or btrfs)");
            MessageCollector log;
            // The call reports failure, yet the log shows that the hash check found an update.
            QVERIFY(!GlobalUtility::copyToAppData(m_source.filePath(QStringLiteral("tool.exe")), QStringLiteral("tools"), true));
            QVERIFY2(log.contains(tag + QStringLiteral("hashCheck result: true")), qPrintable(log.messages().join('\n')));
            QCOMPARE(read(destFile), QByteArray("program v1"));
            // No hash file claims that the new version is in place.
            QVERIFY(!QFile::exists(destHash));
        }
        // The ImmutableFile went out of scope above and cleared the flag, so this second call can
        // replace the program.
        MessageCollector log;
        QVERIFY(GlobalUtility::copyToAppData(m_source.filePath(QStringLiteral("tool.exe")), QStringLiteral("tools"), true));
        QVERIFY2(log.contains(tag + QStringLiteral("Writing file to disk result: true true : true")),
                 qPrintable(log.messages().join('\n')));
        QCOMPARE(read(destFile), QByteArray("program v2"));
        // The hash file is written only together with the new program, so it now holds v2.
        QCOMPARE(read(destHash), QByteArray("v2\nnotes"));
    }

    void hashFileSharesCompleteBaseName()
    {
        // With two dots in the name, the hash file must be a.b.hash (the complete base name), not
        // a.hash.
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
        // With checking off, both files are overwritten, even though the hash files already match.
        QVERIFY(GlobalUtility::copyToAppData(m_source.filePath(QStringLiteral("tool.exe")), QStringLiteral("tools"), false));
        QVERIFY(log.contains(QStringLiteral("[GlobalUtility](copyToAppData) checkHash not requested")));
        QCOMPARE(read(toolsDir() + QStringLiteral("/tool.exe")), QByteArray("program v2"));
        // On this path the permissions are copied from the source, unlike the hash-checked path,
        // where fixed execute bits are expected.
        QCOMPARE(QFile::permissions(toolsDir() + QStringLiteral("/tool.exe")), sourcePerms);
    }

    // Every algorithm gives the digest of the whole content, across block boundaries.
    void fileHash_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("algorithm");
        const struct {
            const char *name;
            QCryptographicHash::Algorithm algorithm;
        } algorithms[] = {{"SHA-256", QCryptographicHash::Sha256},
                          {"MD5", QCryptographicHash::Md5},
                          {"SHA-1", QCryptographicHash::Sha1},
                          {"SHA3-256", QCryptographicHash::Sha3_256}};
        // Four contents per algorithm: empty, one short line, one repeated byte over several
        // blocks, and patterned bytes ending 17 bytes past a 3 MiB boundary.
        for (const auto &a : algorithms) {
            QTest::addRow("%s, empty file", a.name) << QByteArray() << int(a.algorithm);
            QTest::addRow("%s, small file", a.name) << QByteArray("W358 report\r\n") << int(a.algorithm);
            QTest::addRow("%s, several blocks", a.name) << QByteArray(200000, 'x') << int(a.algorithm);
            QTest::addRow("%s, 3 MiB and a bit", a.name) << patterned(3 * (1 << 20) + 17) << int(a.algorithm);
        }
    }
    void fileHash()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, algorithm);
        const auto algo = static_cast<QCryptographicHash::Algorithm>(algorithm);
        const QString path = m_source.filePath(QStringLiteral("hashme.txt"));
        write(path, content);
        const QByteArray digest = GlobalUtility::instance()->getFileHash(path, algo);
        // The length is checked first, so an empty result shows up as a size mismatch.
        QCOMPARE(digest.size(), QCryptographicHash::hashLength(algo));
        QCOMPARE(digest, QCryptographicHash::hash(content, algo));
    }

    // SHA-256 digests against values computed elsewhere (sha256sum of the same bytes).
    void fileHashKnownSha256_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("empty file") << QByteArray()
                                    << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        QTest::newRow("one byte") << QByteArray("A")
                                  << QByteArray("559aead08264d5795d3909718cdd05abd49572e84fe55590eef31a88a08fdffd");
        // Sizes at and one past 1 MiB expose a lost or repeated byte at that boundary.
        QTest::newRow("1 MiB") << patterned(1 << 20)
                               << QByteArray("172c15dc2e12b50e523d8e657cbe7fbb11c1053252bbf1e1431077d57d8128fd");
        QTest::newRow("1 MiB + 1 byte")
            << patterned((1 << 20) + 1) << QByteArray("75059752ce0b546127d584a3992627babb59950933c6d82d10ad46fec48e7c96");
    }
    void fileHashKnownSha256()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, hex);
        const QString path = m_source.filePath(QStringLiteral("known.bin"));
        write(path, content);
        QCOMPARE(GlobalUtility::instance()->getFileHash(path, QCryptographicHash::Sha256).toHex(), hex);
    }

    // What cannot be opened or read has no digest, for every algorithm.
    void fileHashOfUnreadableIsEmpty_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("algorithm");
        const QString missing = m_source.filePath(QStringLiteral("nope"));
        const QString folder = m_source.path();
        // Each failure case runs for two algorithms; the algorithm's enum value goes into the row
        // name to keep the names unique.
        for (const int algorithm : {int(QCryptographicHash::Sha256), int(QCryptographicHash::Md5)}) {
            QTest::addRow("missing file, algorithm %d", algorithm) << missing << algorithm;
            QTest::addRow("folder, algorithm %d", algorithm) << folder << algorithm;
            QTest::addRow("empty path, algorithm %d", algorithm) << QString() << algorithm;
#ifdef Q_OS_LINUX
            // Opens, but reading its first bytes fails.
            QTest::addRow("read fails, algorithm %d", algorithm) << QStringLiteral("/proc/self/mem") << algorithm;
#endif
        }
    }
    void fileHashOfUnreadableIsEmpty()
    {
        QFETCH(QString, path);
        QFETCH(int, algorithm);
        const QByteArray digest =
            GlobalUtility::instance()->getFileHash(path, static_cast<QCryptographicHash::Algorithm>(algorithm));
        // On failure the message shows the unexpected digest in hex.
        QVERIFY2(digest.isEmpty(), digest.toHex().constData());
    }

    // The report threads hash several files at once: each gets its own file's digest.
    void fileHashOnSeveralThreadsAtOnce()
    {
        QVector<QPair<QString, QByteArray>> files;
        for (int i = 0; i < 32; ++i) {
            // Sizes are (i mod 4) MiB plus i × 997 bytes; for example, i = 5 gives 1048576 + 4985
            // = 1053561 bytes, and i = 0 gives an empty file.
            const QByteArray content = patterned((i % 4) * (1 << 20) + i * 997);
            const QString path = m_source.filePath(QStringLiteral("parallel%1.bin").arg(i));
            write(path, content);
            // The expected digests are computed once, here, on this thread.
            files.append({path, QCryptographicHash::hash(content, QCryptographicHash::Sha256)});
        }
        // Eight threads at once, each through all files from its own starting point.
        QAtomicInt wrong;
        QList<QThread *> threads;
        for (int t = 0; t < 8; ++t) {
            // files and wrong are captured by reference; the loop below waits for every thread
            // before they go out of scope.
            threads << QThread::create([t, &files, &wrong] {
                for (int round = 0; round < 5; ++round) {
                    for (int i = 0; i < files.size(); ++i) {
                        // With offset t × 5, thread 1 starts at file 5 and thread 7 at 35 mod 32 =
                        // 3, so threads read different files at the same moment.
                        const auto &file = files.at((i + t * 5) % files.size());
                        if (GlobalUtility::instance()->getFileHash(file.first, QCryptographicHash::Sha256) != file.second)
                            wrong.ref();
                    }
                }
            });
            threads.last()->start();
        }
        for (QThread *thread : qAsConst(threads)) {
            // A thread that has not finished within 60 seconds fails the slot.
            QVERIFY(thread->wait(60000));
            delete thread;
        }
        // One counter covers every thread and round: 8 × 5 × 32 = 1280 hashes, all of which must
        // match.
        QCOMPARE(wrong.loadRelaxed(), 0);
    }
};

QTEST_GUILESS_MAIN(TestGlobalUtility)
#include "tst_globalutility.moc"
