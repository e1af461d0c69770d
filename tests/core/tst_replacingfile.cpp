#include "fileattributes.h"
#include "fullfolder.h"
#include "replacingfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <sys/stat.h>
#include <unistd.h>

// What the replacing writer leaves of the file it replaces: its mode and owner, and the
// cases where it must write in place because a replacement would refuse or change what a
// direct write allows. The cases of another user run the writer in a child process under
// that user (the unprivileged "nobody"), which needs root to start it.
class TestReplacingFile : public QObject
{
    Q_OBJECT

    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static bool writeEarlier(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("earlier\n") == 8;
    }
    static QStringList entries(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Why the child cannot run here as the unprivileged user; empty when it can.
    static QString childUnavailable(const QString &folder)
    {
        if (::geteuid() != 0)
            return QStringLiteral("starting a process as another user needs root");
        if (!FileAttributes::nobody().valid())
            return QStringLiteral("no user \"nobody\"");
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            return QStringLiteral("no setpriv");
        // The user must reach the fixture's folder and the child program.
        for (const QString &path : {folder, QStringLiteral(PELKO_REPLACINGCHILD)}) {
            for (QDir dir = QFileInfo(path).dir(); !dir.isRoot(); dir = QFileInfo(dir.path()).dir()) {
                if (!(QFileInfo(dir.path()).permissions() & QFileDevice::ExeOther))
                    return QStringLiteral("%1 is closed to other users").arg(dir.path());
            }
        }
        return QString();
    }
    // Runs the child as the unprivileged user; its exit code and standard output.
    static int runAsNobody(const QString &path, const QByteArray &text, QString *output, int times = 1)
    {
        const FileAttributes::User user = FileAttributes::nobody();
        QProcess child;
        child.start(QStandardPaths::findExecutable(QStringLiteral("setpriv")),
                    {QStringLiteral("--reuid=%1").arg(user.uid), QStringLiteral("--regid=%1").arg(user.gid),
                     QStringLiteral("--clear-groups"), QStringLiteral(PELKO_REPLACINGCHILD), path,
                     QString::fromLocal8Bit(text), QString::number(times)});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit)
            return -1;
        *output = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
        return child.exitCode();
    }

private Q_SLOTS:
    // In this process: the earlier file's mode and owner carry over to the file that
    // replaces it, also through a symbolic link, and no temporary file stays behind.
    void keepsModeAndOwner_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<bool>("otherOwner");
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("another user's file, 640") << 0640u << true << false;
        // Root may write it, as a direct write would; an ordinary user is refused (below).
        QTest::newRow("read-only file, 444") << 0444u << false << false;
        QTest::newRow("set-group-ID, 2750") << 02750u << true << false;
        QTest::newRow("another user's file through a symbolic link") << 0640u << true << true;
    }
    void keepsModeAndOwner()
    {
        QFETCH(uint, mode);
        QFETCH(bool, otherOwner);
        QFETCH(bool, throughLink);
        if (::geteuid() != 0)
            QSKIP("a file of another user, or a read-only one written anyway, needs root");
        const FileAttributes::User user = FileAttributes::nobody();
        if (otherOwner && !user.valid())
            QSKIP("no user \"nobody\"");

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("out.csv"));
        QVERIFY(writeEarlier(target));
        QVERIFY(FileAttributes::set(target, mode, otherOwner ? user.uid : ::geteuid(), otherOwner ? user.gid : ::getegid()));
        const FileAttributes before = FileAttributes::of(target);
        QString path = target;
        if (throughLink) {
            path = dir.filePath(QStringLiteral("link.csv"));
            QVERIFY(QFile::link(target, path));
        }

        ReplacingFile file(path);
        QVERIFY2(file.open(), qPrintable(file.errorString()));
        file.device()->write("new;\n");
        QVERIFY2(file.commit(), qPrintable(file.errorString()));

        QCOMPARE(read(target), QByteArray("new;\n"));
        const FileAttributes after = FileAttributes::of(target);
        QCOMPARE(after.text(), before.text());
        // Replaced, not written in place: a failed write would have kept the earlier file.
        QVERIFY(after.inode != before.inode);
        if (throughLink) {
            QCOMPARE(QFileInfo(path).symLinkTarget(), target);
            QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("link.csv"), QStringLiteral("out.csv")}));
        } else {
            QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("out.csv")});
        }
    }

    // As an ordinary user: what a direct write allows succeeds and keeps the earlier file's
    // mode and owner, in place where a replacement could not (a folder that takes no new
    // file, an owner or group the user may not give); what a direct write refuses is
    // refused with its reason, and the earlier file stays.
    void asAnotherUser_data()
    {
        QTest::addColumn<uint>("folderMode");
        QTest::addColumn<bool>("folderOfUser");
        QTest::addColumn<uint>("fileMode"); // 0: no earlier file
        QTest::addColumn<bool>("fileOfUser");
        QTest::addColumn<bool>("groupOfUser");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("own file") << 0755u << true << 0640u << true << true << 0 << QString() << false;
        QTest::newRow("own file in a read-only folder") << 0555u << false << 0644u << true << true << 0 << QString() << true;
        QTest::newRow("new file in a read-only folder")
            << 0555u << false << 0u << true << true << 1 << QStringLiteral("Permission denied") << false;
        QTest::newRow("own read-only file")
            << 0755u << true << 0444u << true << true << 1 << QStringLiteral("is not writable") << false;
        QTest::newRow("another user's writable file") << 0755u << true << 0666u << false << false << 0 << QString() << true;
        QTest::newRow("own file of a group the user is not in")
            << 0755u << true << 0660u << true << false << 0 << QString() << true;
    }
    void asAnotherUser()
    {
        QFETCH(uint, folderMode);
        QFETCH(bool, folderOfUser);
        QFETCH(uint, fileMode);
        QFETCH(bool, fileOfUser);
        QFETCH(bool, groupOfUser);
        QFETCH(int, exitCode);
        QFETCH(QString, reason);
        QFETCH(bool, inPlace);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString unavailable = childUnavailable(dir.path());
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no child as another user: ") + unavailable));
        const FileAttributes::User user = FileAttributes::nobody();
        const QString folder = dir.filePath(QStringLiteral("out"));
        const QString target = folder + QStringLiteral("/out.csv");
        QVERIFY(QDir().mkdir(folder));
        if (fileMode) {
            QVERIFY(writeEarlier(target));
            QVERIFY(FileAttributes::set(target, fileMode, fileOfUser ? user.uid : 0, groupOfUser ? user.gid : 0));
        }
        QVERIFY(FileAttributes::set(folder, folderMode, folderOfUser ? user.uid : 0, folderOfUser ? user.gid : 0));
        const FileAttributes before = FileAttributes::of(target);

        QString output;
        QCOMPARE(runAsNobody(target, "new;\n", &output), exitCode);
        QVERIFY2(output.contains(reason), qPrintable(output));
        QCOMPARE(entries(folder), fileMode ? QStringList{QStringLiteral("out.csv")} : QStringList());
        if (exitCode != 0) {
            QVERIFY(!output.isEmpty());
            QCOMPARE(read(target), fileMode ? QByteArray("earlier\n") : QByteArray("<missing>"));
            return;
        }
        QCOMPARE(read(target), QByteArray("new;\n"));
        const FileAttributes after = FileAttributes::of(target);
        QCOMPARE(after.text(), before.text());
        QCOMPARE(after.inode == before.inode, inPlace);
    }

    // A disk that fills up: a write that fits only in part (one write of the whole text, as
    // the VIN table is written, on a disk with less space left than that) is refused, and
    // the commit fails with the reason and keeps the earlier file; where there is none, no
    // file is left. So does text that a stream still holds at the commit, which it writes
    // as the device closes. The same write where the space suffices arrives whole.
    void writeThatDoesNotFit_data()
    {
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<int>("size");
        QTest::addColumn<qint64>("spare"); // bytes left on the disk; -1: not filled
        QTest::addColumn<bool>("stream");  // through a text stream not flushed before the commit
        QTest::addColumn<bool>("fits");
        QTest::newRow("one write, part of it fits, earlier file") << true << 80000 << qint64(16384) << false << false;
        QTest::newRow("one write, part of it fits, no earlier file") << false << 80000 << qint64(16384) << false << false;
        QTest::newRow("one write, nothing fits, earlier file") << true << 80000 << qint64(0) << false << false;
        QTest::newRow("unflushed stream, part of it fits, earlier file") << true << 12000 << qint64(4096) << true << false;
        QTest::newRow("one write that fits, earlier file") << true << 40000 << qint64(-1) << false << true;
        QTest::newRow("unflushed stream that fits, earlier file") << true << 12000 << qint64(-1) << true << true;
    }
    void writeThatDoesNotFit()
    {
        QFETCH(bool, earlier);
        QFETCH(int, size);
        QFETCH(qint64, spare);
        QFETCH(bool, stream);
        QFETCH(bool, fits);
        FullFolder disk;
        if (!disk.isMounted())
            QSKIP(qPrintable(QStringLiteral("no file system to fill: ") + disk.reason()));
        const QString target = disk.filePath(QStringLiteral("out.csv"));
        if (earlier)
            QVERIFY(writeEarlier(target));
        if (spare >= 0)
            QVERIFY(disk.fill(spare));

        ReplacingFile file(target);
        QVERIFY2(file.open(), qPrintable(file.errorString()));
        const QByteArray text(size, 'x');
        QTextStream out(file.device());
        qint64 written = 0;
        if (stream)
            out << text; // held by the stream until the device closes
        else
            written = file.device()->write(text);
        QCOMPARE(file.commit(), fits);
        if (fits) {
            QCOMPARE(read(target), text);
            if (!stream)
                QCOMPARE(written, qint64(size));
            return;
        }
        // Refused as a whole: a part is not reported as written.
        if (!stream)
            QCOMPARE(written, qint64(-1));
        QCOMPARE(file.errorString(), QStringLiteral("No space left on device"));
        QCOMPARE(disk.entries(), earlier ? QStringList{QStringLiteral("out.csv")} : QStringList());
        if (earlier)
            QCOMPARE(read(target), QByteArray("earlier\n"));
    }

    // Written in place, a write that fails for want of space is reported as a failure with
    // its reason (the earlier content is gone, as with a direct write), and nothing else is
    // left in the folder: both where the folder takes no new file and where the replacement
    // could not get the earlier file's owner, for lines as the exports write them and for
    // one write that fits only in part.
    void inPlaceWriteThatFails_data()
    {
        QTest::addColumn<bool>("fileOfUser"); // else root's writable file in the user's folder
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("times");
        QTest::addColumn<qint64>("spare");
        const QByteArray line = QByteArray(999, 'x') + '\n';
        QTest::newRow("own file in a read-only folder, lines") << true << line << 80 << qint64(0);
        QTest::newRow("own file in a read-only folder, one write")
            << true << QByteArray(80000, 'x') << 1 << qint64(16384);
        QTest::newRow("another user's writable file, lines") << false << line << 80 << qint64(0);
        QTest::newRow("another user's writable file, one write")
            << false << QByteArray(80000, 'x') << 1 << qint64(16384);
    }
    void inPlaceWriteThatFails()
    {
        QFETCH(bool, fileOfUser);
        QFETCH(QByteArray, text);
        QFETCH(int, times);
        QFETCH(qint64, spare);
        FullFolder disk;
        if (!disk.isMounted())
            QSKIP(qPrintable(QStringLiteral("no file system to fill: ") + disk.reason()));
        const QString unavailable = childUnavailable(disk.path());
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no child as another user: ") + unavailable));
        const FileAttributes::User user = FileAttributes::nobody();
        const QString target = disk.filePath(QStringLiteral("out.csv"));
        QVERIFY(writeEarlier(target));
        if (fileOfUser)
            QVERIFY(FileAttributes::set(target, 0644, user.uid, user.gid));
        else
            QVERIFY(FileAttributes::set(target, 0666, 0, 0));
        QVERIFY(disk.fill(spare));
        if (fileOfUser)
            QVERIFY(::chmod(QFile::encodeName(disk.path()).constData(), 0555) == 0);
        else
            QVERIFY(FileAttributes::set(disk.path(), 0755, user.uid, user.gid));
        const FileAttributes before = FileAttributes::of(target);

        QString output;
        QCOMPARE(runAsNobody(target, text, &output, times), 2);
        QCOMPARE(output, QStringLiteral("No space left on device"));
        QCOMPARE(disk.entries(), QStringList{QStringLiteral("out.csv")});
        QCOMPARE(FileAttributes::of(target).inode, before.inode);
    }

    // No name: refused with a reason, nothing written anywhere.
    void emptyPath()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        ReplacingFile file{QString()};
        const bool opened = file.open();
        QVERIFY(QDir::setCurrent(previous));
        QVERIFY(!opened);
        QVERIFY(!file.errorString().isEmpty());
        QVERIFY(file.device() == nullptr);
        QCOMPARE(entries(dir.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestReplacingFile)
#include "tst_replacingfile.moc"
