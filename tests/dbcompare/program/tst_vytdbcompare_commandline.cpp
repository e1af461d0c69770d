/*
 * Runs the comparison program as a child process and checks how it fails. Failure rows name their
 * paths by placeholders such as "@a" or "@dir", which are swapped for real paths in the test
 * folder just before each run. Every run must end with the expected exit code, one error line
 * naming the real path, and a folder snapshot equal to the one taken before it. The SIGTERM test
 * reads the program's progress output and waits for it to start writing the report, so the signal
 * arrives mid-write. The non-regular-file test builds a pipe, a link to it and a listening socket,
 * then expects an immediate exit with code 2.
 */
#include "dbcomparetestcase.h"
#include "reportwatch.h"

#include <QFile>
#include <QScopeGuard>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The comparison program's failures: wrong arguments, files it cannot read or write, and a
// run ended while it writes its workbook.
class TestVytDbCompareCommandLine : public DbCompareTestCase
{
    Q_OBJECT

private Q_SLOTS:
    // The runner ends an earlier run with SIGTERM when a new one starts: a run ended while
    // it writes its workbook leaves neither a temporary file nor a changed report.
    void terminatedWhileWriting()
    {
        QVERIFY(makeDatabase(path("a.db"), {}));
        // 600000 rows in a table missing from a.db make the run long enough to catch it while it
        // writes the workbook.
        QVERIFY(makeDatabase(path("b.db"), {"CREATE TABLE many(i INTEGER)",
                                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600000) "
                                            "INSERT INTO many SELECT i FROM n"}));
        QVERIFY(writeFile(QStringLiteral("report.xlsx"), "an earlier report"));
        const QMap<QString, QByteArray> before = snapshot();

        QProcess program;
        program.start(QStringLiteral(VYT_DBCOMPARE), {"-d", path("a.db"), "-c", path("b.db"), "-o", path("report.xlsx")});
        QByteArray output;
        // Output is gathered until the progress line for table many shows up; the loop also stops
        // once 30 seconds pass without new output, which the next check turns into a failure.
        while (!output.contains("] table many:") && program.waitForReadyRead(30000))
            output += program.readAllStandardOutput();
        QVERIFY2(output.contains("] table many:"), output.constData());
        // This is retried for up to 5 seconds until writesReportIn holds for the program's process
        // id, the test folder and report.xlsx, so that terminate() falls inside the writing.
        QTRY_VERIFY_WITH_TIMEOUT(writesReportIn(program.processId(), m_dir->path(), QStringLiteral("report.xlsx")), 5000);
        // If the run has already finished, the signal would test nothing.
        QCOMPARE(program.state(), QProcess::Running);

        // On Unix, QProcess::terminate sends SIGTERM, so a run the signal ends reports CrashExit
        // and not an exit code.
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        // An equal snapshot means no temporary file was left behind and the earlier report's bytes
        // are unchanged.
        QCOMPARE(snapshot(), before);
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        // Index 1 holds the DB1 path, 3 the DB2 path and 5 the report path; with(5, "@b") gives
        // "-o @b", a report path that is DB2 itself.
        const QStringList good{"-d", "@a", "-c", "@b", "-o", "@report"};
        auto with = [&good](int index, const QString &value) {
            QStringList arguments = good;
            arguments[index] = value;
            return arguments;
        };
        // The exit codes are: 1 for usage errors, 2 for a database path that is missing or no
        // regular file, 3 for a file that is not SQLite, 4 for a report that cannot be written,
        // and 5 for an unreadable table.
        QTest::newRow("DB1 missing") << with(1, "@missing") << 2 << "DB1 '@missing' does not exist";
        QTest::newRow("DB2 missing") << with(3, "@missing") << 2 << "DB2 '@missing' does not exist";
        QTest::newRow("DB1 is a folder") << with(1, "@dir") << 2 << "is a folder, not a database file";
        QTest::newRow("DB1 not a database") << with(1, "@text") << 3 << "DB1 '@text' is not an SQLite database";
        QTest::newRow("DB2 not a database") << with(3, "@text") << 3 << "DB2 '@text' is not an SQLite database";
        QTest::newRow("damaged table") << with(1, "@damaged") << 5 << "table 'parts' in DB1 cannot be read";
        QTest::newRow("report folder missing") << with(5, "@dir/none/report.xlsx") << 4 << "its folder '@dir/none' does not exist";
        QTest::newRow("report is a folder") << with(5, "@dir") << 4 << "cannot be written: it is a folder";
        // A regular file cannot be created under /proc, so this path fails even though its folder
        // exists.
        QTest::newRow("report cannot be created") << with(5, "/proc/pelko-report.xlsx") << 4
                                                  << "the report '/proc/pelko-report.xlsx' cannot be written";
        QTest::newRow("report is DB2") << with(5, "@b") << 1 << "is one of the databases to compare";
        QTest::newRow("no arguments") << QStringList() << 1 << "option -d is missing";
        // good.mid(0, 4) keeps only the -d and -c pairs, and good.mid(0, 5) leaves -o as the last
        // argument with no path after it.
        QTest::newRow("report option missing") << QStringList(good.mid(0, 4)) << 1 << "option -o is missing";
        QTest::newRow("option without path") << QStringList(good.mid(0, 5)) << 1 << "option -o needs a path";
        QTest::newRow("empty path") << with(3, "") << 1 << "option -c has an empty path";
        QTest::newRow("unknown option") << (good + QStringList{"-x"}) << 1 << "unknown argument '-x'";
        QTest::newRow("option twice") << (good + QStringList{"-d", "@a"}) << 1 << "option -d given twice";
    }
    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QVERIFY(makeDatabase(path("a.db"), parts("(1, 'valve', 1.5)")));
        QVERIFY(makeDatabase(path("b.db"), parts("(1, 'valve', 1.75)")));
        // A table over many pages whose root page is then overwritten: the schema reads,
        // the rows do not.
        QVERIFY(makeDatabase(path("damaged.db"), QStringList{"PRAGMA page_size = 4096"} + parts("(1, 'valve', 1.5)")
                                                     + QStringList{"WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                                                                   "INSERT INTO parts SELECT i, printf('%.500c', 'x'), 0 FROM n"}));
        QFile damaged(path("damaged.db"));
        // With page_size 4096, offset 4096 is page 2, so page 1 and the schema on it stay
        // readable.
        QVERIFY(damaged.open(QIODevice::ReadWrite) && damaged.seek(4096));
        damaged.write(QByteArray(4096, '\xff'));
        damaged.close();
        QVERIFY(writeFile(QStringLiteral("notes.txt"), "These are notes, not a database.\n"));
        QVERIFY(writeFile(QStringLiteral("report.xlsx"), "an earlier report"));

        const QList<QPair<QString, QString>> placeholders{
            {"@missing", path("missing.db")}, {"@damaged", path("damaged.db")}, {"@report", path("report.xlsx")},
            {"@text", path("notes.txt")}, {"@dir", m_dir->path()}, {"@a", path("a.db")}, {"@b", path("b.db")}};
        for (const auto &placeholder : placeholders) {
            arguments.replaceInStrings(placeholder.first, placeholder.second);
            message.replace(placeholder.first, placeholder.second);
        }
        // The snapshot is taken after the setup, so the comparison below sees only what the
        // program itself changed.
        const QMap<QString, QByteArray> before = snapshot();

        const Run run = runProgram(arguments);
        QCOMPARE(run.exitCode, exitCode);
        // Exactly one line on stderr: the program must report a single error, not one error
        // followed by others.
        QCOMPARE(run.err.size(), 1);
        QVERIFY2(run.err.constFirst().startsWith(QStringLiteral("vyt-dbcompare: ")), qPrintable(run.err.constFirst()));
        QVERIFY2(run.err.constFirst().contains(message), qPrintable(run.err.constFirst()));
        QVERIFY(run.out.filter(QStringLiteral("Report written")).isEmpty());
        QCOMPARE(snapshot(), before); // no report, no temporary file, the earlier report as it was
    }

    // A database path that is no regular file once links are followed ends the run at once,
    // whichever of the two it is: the program does not wait for a writer of a pipe, nor
    // take a device's endless or empty content for a database.
    void notRegularFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("argument"); // the place of the path: 1 for -d, 3 for -c
        QTest::addColumn<QString>("message");
        for (const int argument : {1, 3}) {
            const QString label = argument == 1 ? QStringLiteral("DB1") : QStringLiteral("DB2");
            const QString option = argument == 1 ? QStringLiteral("-d") : QStringLiteral("-c");
            // A link is reported by its own path but by the type of its target, so "@link" is
            // still called a pipe.
            QTest::addRow("a pipe as %s", qPrintable(option)) << "@pipe" << argument << label + " '@pipe' is a pipe, not a database file";
            QTest::addRow("a link to a pipe as %s", qPrintable(option))
                << "@link" << argument << label + " '@link' is a pipe, not a database file";
            QTest::addRow("a socket as %s", qPrintable(option)) << "@socket" << argument << label + " '@socket' is a socket, not a database file";
            QTest::addRow("/dev/zero as %s", qPrintable(option)) << "/dev/zero" << argument << label + " '/dev/zero' is a device, not a database file";
            QTest::addRow("a folder as %s", qPrintable(option)) << "@dir" << argument << label + " '@dir' is a folder, not a database file";
        }
    }
    void notRegularFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, argument);
        QFETCH(QString, message);
        QVERIFY(makeDatabase(path("a.db"), parts("(1, 'valve', 1.5)")));
        QVERIFY(makeDatabase(path("b.db"), parts("(1, 'valve', 1.75)")));
        // Nothing ever opens the pipe for writing, so a program that opened it to read would
        // block; this is what the 60-second limit below catches.
        QCOMPARE(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
        QVERIFY(QFile::link(path("pipe"), path("link")));
        // The socket is bound and listening so that a socket file exists at the path.
        const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(listening >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = QFile::encodeName(path("socket"));
        // sun_path must hold the path and its terminating zero; address is zero-initialised, so
        // copying size() bytes leaves that zero in place.
        QVERIFY(socketPath.size() < int(sizeof address.sun_path));
        std::memcpy(address.sun_path, socketPath.constData(), static_cast<size_t>(socketPath.size()));
        const bool bound = ::bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
            && ::listen(listening, 1) == 0;
        // The guard is created before QVERIFY(bound), so the descriptor is closed on every return,
        // including a failed bind.
        const auto closeSocket = qScopeGuard([listening] { ::close(listening); });
        QVERIFY(bound);

        const QList<QPair<QString, QString>> placeholders{
            {"@pipe", path("pipe")}, {"@link", path("link")}, {"@socket", path("socket")}, {"@dir", m_dir->path()}};
        for (const auto &placeholder : placeholders) {
            file.replace(placeholder.first, placeholder.second);
            message.replace(placeholder.first, placeholder.second);
        }
        QStringList arguments{"-d", path("a.db"), "-c", path("b.db"), "-o", path("report.xlsx")};
        // Only the DB1 path at index 1 or the DB2 path at index 3 is replaced; the other arguments
        // stay valid.
        arguments[argument] = file;
        QProcess program;
        program.start(QStringLiteral(VYT_DBCOMPARE), arguments);
        // A run that waits on the path is ended, and fails the test.
        if (!program.waitForFinished(60000)) {
            // Killing the program keeps a run that blocks on the pipe from outliving the test.
            program.kill();
            program.waitForFinished(10000);
            QFAIL("the program waits on the path");
        }
        // A normal exit with code 2 shows that the program ended itself after checking the path,
        // rather than being killed.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 2);
        const QString error = QString::fromUtf8(program.readAllStandardError()).trimmed();
        QCOMPARE(error, QStringLiteral("vyt-dbcompare: ") + message);
        // report.xlsx was never created in this test, so checking that it does not exist is enough
        // to show nothing was written.
        QVERIFY(!QFile::exists(path("report.xlsx")));
    }
};

QTEST_GUILESS_MAIN(TestVytDbCompareCommandLine)
#include "tst_vytdbcompare_commandline.moc"
