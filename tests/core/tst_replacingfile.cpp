#include "fileattributes.h"
#include "fullfolder.h"
#include "replacingfile.h"
#include "specialfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

// What the replacing writer leaves of the file it replaces: its mode, owner and extended
// attributes, and the cases where it must write in place because a replacement would refuse
// or change what a direct write allows or keeps; and the targets it refuses, which are no
// regular files.
// The cases of another user run the writer in a child process under that user (the
// unprivileged "nobody"), which needs root to start it.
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
    // Writes "new;\n" through the writer; empty once committed, else why not.
    static QString writeNew(const QString &path)
    {
        ReplacingFile file(path);
        if (!file.open())
            return file.errorString();
        file.device()->write("new;\n");
        return file.commit() ? QString() : file.errorString();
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
    static int runAsNobody(const QString &path, const QByteArray &text, QString *output, int times = 1,
                           const QString &tmpdir = QString())
    {
        const FileAttributes::User user = FileAttributes::nobody();
        QProcess child;
        if (!tmpdir.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("TMPDIR"), tmpdir);
            child.setProcessEnvironment(environment);
        }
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

        QCOMPARE(writeNew(path), QString());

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
        QTest::addColumn<bool>("missingTmpdir"); // TMPDIR names a folder that does not exist
        QTest::newRow("own file") << 0755u << true << 0640u << true << true << 0 << QString() << false << false;
        QTest::newRow("own file in a read-only folder")
            << 0555u << false << 0644u << true << true << 0 << QString() << true << false;
        QTest::newRow("new file in a read-only folder")
            << 0555u << false << 0u << true << true << 1 << QStringLiteral("Permission denied") << false << false;
        QTest::newRow("own read-only file")
            << 0755u << true << 0444u << true << true << 1 << QStringLiteral("is not writable") << false << false;
        QTest::newRow("another user's writable file")
            << 0755u << true << 0666u << false << false << 0 << QString() << true << false;
        QTest::newRow("own file of a group the user is not in")
            << 0755u << true << 0660u << true << false << 0 << QString() << true << false;
        // The kernel clears these bits on the first write by a process without the right
        // to keep them.
        QTest::newRow("own set-user-ID file, 4755")
            << 0755u << true << 04755u << true << true << 0 << QString() << false << false;
        QTest::newRow("own set-group-ID file, 2775")
            << 0755u << true << 02775u << true << true << 0 << QString() << false << false;
        // The text waits in the system's own temporary folder, not in the root folder,
        // which the user may not write.
        QTest::newRow("own file in a read-only folder, TMPDIR names a missing folder")
            << 0555u << false << 0644u << true << true << 0 << QString() << true << true;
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
        QFETCH(bool, missingTmpdir);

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
        const QString tmpdir = missingTmpdir ? dir.filePath(QStringLiteral("missing")) : QString();
        QCOMPARE(runAsNobody(target, "new;\n", &output, 1, tmpdir), exitCode);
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

    // What is no regular file is refused at once with the reason, and nothing is written to
    // it or made beside it: a named pipe (whose open would wait for a reader), also through
    // a symbolic link, a socket, a folder, a device. A symbolic link loop fails as a direct
    // write fails. A symbolic link to a regular file is written through.
    void targets_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // empty: written
        const QString pipe = QStringLiteral("Is a named pipe, not a regular file");
        QTest::newRow("named pipe without reader") << QStringLiteral("fifo") << pipe;
        QTest::newRow("named pipe with a reader") << QStringLiteral("fifo with reader") << pipe;
        QTest::newRow("symbolic link to a named pipe") << QStringLiteral("link to fifo") << pipe;
        QTest::newRow("socket") << QStringLiteral("socket") << QStringLiteral("Is a socket, not a regular file");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("Is a folder, not a regular file");
        QTest::newRow("device") << QStringLiteral("device") << QStringLiteral("Is a device, not a regular file");
        QTest::newRow("symbolic link loop") << QStringLiteral("loop") << QStringLiteral("Too many levels of symbolic links");
        QTest::newRow("symbolic link to a regular file") << QStringLiteral("link to file") << QString();
    }
    void targets()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path = dir.filePath(QStringLiteral("out.csv"));
        const QString fifo = kind == QLatin1String("link to fifo") ? dir.filePath(QStringLiteral("pipe")) : path;
        const QString file = dir.filePath(QStringLiteral("file.csv"));
        QVERIFY(SpecialFiles::make(kind, path, fifo));
        if (kind == QLatin1String("device"))
            path = QStringLiteral("/dev/null");
        if (kind == QLatin1String("loop")) {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("loop.csv")), path));
            QVERIFY(QFile::link(path, dir.filePath(QStringLiteral("loop.csv"))));
        }
        if (kind == QLatin1String("link to file")) {
            QVERIFY(writeEarlier(file));
            QVERIFY(QFile::link(file, path));
        }
        const int reader = kind == QLatin1String("fifo with reader") ? SpecialFiles::openReader(fifo) : -1;
        const QStringList before = entries(dir.path());

        ReplacingFile target(path);
        bool opened = false;
        QVERIFY2(SpecialFiles::endsWithoutReader([&] { opened = target.open(); }, fifo), "the open waited for a reader");
        if (reason.isEmpty()) {
            QVERIFY2(opened, qPrintable(target.errorString()));
            target.device()->write("new;\n");
            QVERIFY2(target.commit(), qPrintable(target.errorString()));
            QCOMPARE(read(file), QByteArray("new;\n"));
            QVERIFY(QFileInfo(path).isSymLink());
            QCOMPARE(entries(dir.path()), before);
            return;
        }
        QVERIFY(!opened);
        QCOMPARE(target.errorString(), reason);
        QVERIFY(target.device() == nullptr);
        QCOMPARE(entries(dir.path()), before);
        QVERIFY(!QFileInfo(path).isFile());
        if (reader >= 0) {
            char byte;
            QVERIFY(::read(reader, &byte, 1) <= 0);
            ::close(reader);
        }
    }

    // Where a new file in its place would lose what a direct write keeps, the file is written
    // in place: its other name (a hard link) sees the new text, and a file bind-mounted onto
    // its name (which cannot be renamed over) is written. Until the commit the file keeps its
    // earlier content, under every name.
    void inPlaceWhereReplacementLoses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("second name") << QStringLiteral("hard link");
        QTest::newRow("bind-mounted file") << QStringLiteral("bind mount");
    }
    void inPlaceWhereReplacementLoses()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("out.csv"));
        const QString other = dir.filePath(QStringLiteral("other.csv"));
        QVERIFY(writeEarlier(target));
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0660) == 0);
        if (kind == QLatin1String("hard link"))
            QVERIFY(::link(QFile::encodeName(target).constData(), QFile::encodeName(other).constData()) == 0);
        struct Unmount {
            QByteArray path;
            ~Unmount()
            {
                if (!path.isEmpty())
                    ::umount2(path.constData(), MNT_DETACH);
            }
        } unmount;
        if (kind == QLatin1String("bind mount")) {
            const QString unavailable = FullFolder::privateMountNamespace();
            if (!unavailable.isEmpty())
                QSKIP(qPrintable(QStringLiteral("no mount of a file: ") + unavailable));
            QVERIFY(writeEarlier(other));
            if (::mount(QFile::encodeName(other).constData(), QFile::encodeName(target).constData(), nullptr, MS_BIND,
                        nullptr)
                != 0)
                QSKIP(qPrintable(QStringLiteral("no mount of a file: ") + QString::fromLocal8Bit(std::strerror(errno))));
            unmount.path = QFile::encodeName(target);
        }
        const FileAttributes before = FileAttributes::of(target);

        ReplacingFile file(target);
        QVERIFY2(file.open(), qPrintable(file.errorString()));
        file.device()->write("new;\n");
        QCOMPARE(read(target), QByteArray("earlier\n"));
        QCOMPARE(read(other), QByteArray("earlier\n"));
        QVERIFY2(file.commit(), qPrintable(file.errorString()));

        QCOMPARE(read(target), QByteArray("new;\n"));
        const FileAttributes after = FileAttributes::of(target);
        QCOMPARE(after.inode, before.inode);
        QCOMPARE(after.text(), before.text());
        QCOMPARE(read(other), QByteArray("new;\n"));
        QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("other.csv"), QStringLiteral("out.csv")}));
    }

    // A file with an ACL, a user attribute or a security label is replaced whole, and the new
    // file has each of them as the earlier one had, with its mode and owner; also where an
    // ordinary user writes its own file.
    void replacementKeepsAttributes_data()
    {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<bool>("asNobody");
        const QString acl = QStringLiteral("acl");
        const QString user = QStringLiteral("user");
        const QString label = QStringLiteral("label");
        QTest::newRow("ACL") << QStringList{acl} << false;
        QTest::newRow("user attribute") << QStringList{user} << false;
        QTest::newRow("security label") << QStringList{label} << false;
        QTest::newRow("ACL, user attribute and security label") << QStringList{acl, user, label} << false;
        QTest::newRow("ACL and user attribute, as another user") << QStringList{acl, user} << true;
        // Which the kernel removes on the first write, also for root.
        QTest::newRow("file capability") << QStringList{QStringLiteral("capability")} << false;
    }
    void replacementKeepsAttributes()
    {
        QFETCH(QStringList, kinds);
        QFETCH(bool, asNobody);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("out"));
        const QString target = folder + QStringLiteral("/out.csv");
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(writeEarlier(target));
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
        if (asNobody) {
            QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
            const QString unavailable = childUnavailable(dir.path());
            if (!unavailable.isEmpty())
                QSKIP(qPrintable(QStringLiteral("no child as another user: ") + unavailable));
            const FileAttributes::User user = FileAttributes::nobody();
            QVERIFY(FileAttributes::set(folder, 0755, user.uid, user.gid));
            QVERIFY(FileAttributes::set(target, 0640, user.uid, user.gid));
        }
        const auto unavailable = [](const char *what) {
            return QStringLiteral("no %1 here: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        };
        if (kinds.contains(QLatin1String("acl")) && !FileAttributes::setAcl(target, 65534))
            QSKIP(qPrintable(unavailable("ACL")));
        if (kinds.contains(QLatin1String("user")) && !FileAttributes::setAttribute(target, "user.origin", "bench 3"))
            QSKIP(qPrintable(unavailable("user attribute")));
        // Root may set a label also where no security module uses it.
        if (kinds.contains(QLatin1String("label"))
            && !FileAttributes::setAttribute(target, "security.selinux", "system_u:object_r:user_home_t:s0"))
            QSKIP(qPrintable(unavailable("security label")));
        if (kinds.contains(QLatin1String("capability")) && !FileAttributes::setCapability(target))
            QSKIP(qPrintable(unavailable("file capability")));
        const QMap<QByteArray, QByteArray> attributesBefore = FileAttributes::extended(target);
        QCOMPARE(attributesBefore.size(), kinds.size());
        const FileAttributes before = FileAttributes::of(target);

        if (asNobody) {
            QString output;
            QCOMPARE(runAsNobody(target, "new;\n", &output), 0);
        } else {
            QCOMPARE(writeNew(target), QString());
        }

        QCOMPARE(read(target), QByteArray("new;\n"));
        const FileAttributes after = FileAttributes::of(target);
        QVERIFY(after.inode != before.inode);
        QCOMPARE(after.text(), before.text());
        QCOMPARE(FileAttributes::extended(target), attributesBefore);
        QCOMPARE(entries(folder), QStringList{QStringLiteral("out.csv")});
    }

    // A disk that has room but takes no new file (every inode in use): the replacement cannot
    // be made, and the open fails with the reason and keeps the earlier file, as it has no
    // right to write in place what it could not replace; with or without attributes. A file
    // that is written in place anyway (a second name) needs no new file there and is written.
    void noFreeInode_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("written");
        QTest::newRow("plain file") << QString() << false;
        QTest::newRow("user attribute") << QStringLiteral("user") << false;
        QTest::newRow("second name") << QStringLiteral("hard link") << true;
    }
    void noFreeInode()
    {
        QFETCH(QString, kind);
        QFETCH(bool, written);
        FullFolder disk("1m,nr_inodes=32");
        if (!disk.isMounted())
            QSKIP(qPrintable(QStringLiteral("no file system to fill: ") + disk.reason()));
        const QString target = disk.filePath(QStringLiteral("out.csv"));
        const QString other = disk.filePath(QStringLiteral("other.csv"));
        QVERIFY(writeEarlier(target));
        if (kind == QLatin1String("hard link"))
            QVERIFY(::link(QFile::encodeName(target).constData(), QFile::encodeName(other).constData()) == 0);
        if (kind == QLatin1String("user"))
            QVERIFY(FileAttributes::setAttribute(target, "user.origin", "bench 3"));
        QVERIFY(disk.fillInodes());
        const QStringList names = disk.entries();
        const FileAttributes before = FileAttributes::of(target);

        QCOMPARE(writeNew(target), written ? QString() : QStringLiteral("No space left on device"));
        QCOMPARE(read(target), written ? QByteArray("new;\n") : QByteArray("earlier\n"));
        if (written)
            QCOMPARE(read(other), QByteArray("new;\n"));
        QCOMPARE(FileAttributes::of(target).inode, before.inode);
        QCOMPARE(disk.entries(), names);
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
