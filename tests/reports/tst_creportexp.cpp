#include "core/fileattributes.h"
#include "core/fullfolder.h"
#include "core/messagecollector.h"
#include "core/pathspelling.h"
#include "core/specialfiles.h"
#include "core/threadcapabilities.h"
#include "creportexp.h"
#include "databasecopy.h"
#include "exportfiles.h"
#include "globalutility.h"
#include "pipelinetestdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <functional>
#include <memory>

// What an exporter announces, in order, from whichever thread it runs on: "started T",
// "failed T: reason" and "finished T".
class ExportEvents
{
public:
    explicit ExportEvents(CReportExp *exporter)
    {
        const auto direct = Qt::DirectConnection;
        QObject::connect(
            exporter, &CReportExp::exportStarted, &m_context, [this](int t) { add(QStringLiteral("started %1").arg(t)); },
            direct);
        QObject::connect(
            exporter, &CReportExp::exportFailed, &m_context,
            [this](int t, const QString &reason) { add(QStringLiteral("failed %1: %2").arg(t).arg(reason)); }, direct);
        QObject::connect(
            exporter, &CReportExp::exportFinished, &m_context,
            [this](int t) { add(QStringLiteral("finished %1").arg(t)); }, direct);
    }
    QStringList list() const
    {
        QMutexLocker lock(&m_mutex);
        return m_events;
    }
    // The events of one export of the type; with a reason, of one that failed.
    static QStringList of(int type, const QString &failure = QString())
    {
        QStringList events{QStringLiteral("started %1").arg(type)};
        if (!failure.isEmpty())
            events << QStringLiteral("failed %1: %2").arg(type).arg(failure);
        return events << QStringLiteral("finished %1").arg(type);
    }

private:
    void add(const QString &event)
    {
        QMutexLocker lock(&m_mutex);
        m_events << event;
    }

    QObject m_context;
    mutable QMutex m_mutex;
    QStringList m_events;
};

using ExportFiles::kpiName;
using ExportFiles::read;
using ExportFiles::url;

// The full dump and the key-figure files, compared with their expected text, on the real
// database; the period filter, the stop request and requests that meet a running export;
// failures, each with its reason.
class TestCReportExp : public QObject
{
    Q_OBJECT

    QTemporaryDir m_out;

    QByteArray kpiFile(const char *suffix) const { return read(m_out.filePath(kpiName(suffix))); }
    void clearOutput()
    {
        QDir dir(m_out.path());
        for (const QFileInfo &entry : dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                dir.remove(entry.fileName());
        }
    }

    static void addReport(const PipelineTestDb::Report &report, int testId, const QVariant &testResult)
    {
        static int file = 0;
        if (!file || PipelineTestDb::count(QStringLiteral("W358REPORTFILE")) == 0)
            file = PipelineTestDb::addFile(QStringLiteral("reports.txt"));
        const int id = PipelineTestDb::addReport(file, report);
        if (testId > 0)
            PipelineTestDb::addResult(id, testId, testResult);
    }
    static PipelineTestDb::Report report(const char *machine, const char *date, const char *result, int partnum, int serial,
                                         int simserial)
    {
        PipelineTestDb::Report r;
        r.machine = QLatin1String(machine);
        r.date = QLatin1String(date);
        r.result = QLatin1String(result);
        r.partnum = partnum;
        r.serial = serial;
        r.simserial = simserial;
        return r;
    }

    // Reports added for one test and removed with it, each of a machine of its own whose
    // name of 100 characters makes every line of every export longer than 100 bytes, and
    // each with one result.
    struct BulkReports {
        int file;
        explicit BulkReports(int count)
            : file(PipelineTestDb::addFile(QStringLiteral("bulk.txt")))
        {
            PipelineTestDb::run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                               "INSERT INTO \"W358REPORT\" (machine, date, \"result\", simserial, partnum, "
                                               "w358ver, operator, reportfile, serial) SELECT printf('%0100d', i), "
                                               "'2024-07-01 10:00:00', 'POSITIVE', 1, 2, '3.2.1', 'Anna Rossi', ?, i FROM n"),
                                {count, file});
            PipelineTestDb::run(QStringLiteral("INSERT INTO \"W358REPORTRESULT\" (report, test, \"result\") SELECT id, 1, "
                                               "'POSITIVE' FROM \"W358REPORT\" WHERE reportfile = ?"),
                                {file});
        }
        ~BulkReports() { PipelineTestDb::run(QStringLiteral("DELETE FROM \"W358REPORTFILE\" WHERE id = ?"), {file}); }
    };

    // Header line of the full dump and of the three key-figure files.
    static const QByteArray dumpHeader;
    static const QByteArray firstPassHeader;
    static const QByteArray countHeader;
    static const QByteArray failureHeader;

private Q_SLOTS:
    void initTestCase()
    {
        PipelineTestDb::startApplication();
        QVERIFY(m_out.isValid());
        PipelineTestDb::clear();
        // Machine A: two reports of unit 1001 and one of unit 1002, on both sides of the
        // period 2024-06-01 to 2024-06-10; B with texts that need quoting; C without results.
        addReport(report("A", "2024-06-01 00:00:00", "POSITIVE", 501234, 1001, 418), 31, QStringLiteral("POSITIVE"));
        addReport(report("A", "2024-06-09 23:59:59", "NEGATIVE", 501234, 1001, 418), 31, QStringLiteral("NEGATIVE"));
        addReport(report("A", "2024-06-10 08:15:00", "POSITIVE", 501234, 1002, 419), 62, QStringLiteral("NEGATIVE"));
        PipelineTestDb::Report b = report("B", "2024-05-31 23:59:59", "POSITIVE", 777, 5, 420);
        b.op = QStringLiteral("Rossi; \"Anna\"");
        addReport(b, 1, QStringLiteral("OK\nchecked"));
        PipelineTestDb::Report c = report("C", "2024-06-05 12:00:00", "NEGATIVE", 777, 6, 421);
        c.op = QVariant();
        addReport(c, 0, QVariant());
    }
    void init() { clearOutput(); }

    void fullDump()
    {
        CReportExp exporter;
        QVERIFY(exporter.exportAllToCSV(url(m_out.filePath(QStringLiteral("all.csv")))));
        const QByteArray expected = dumpHeader
            + "1;A;501234;1001;2024-06-01 00:00:00;3.2.1;Anna Rossi;POSITIVE;New oil, used oil and UV dye cells "
              "calibration;31;POSITIVE;\n"
              "2;A;501234;1001;2024-06-09 23:59:59;3.2.1;Anna Rossi;NEGATIVE;New oil, used oil and UV dye cells "
              "calibration;31;NEGATIVE;\n"
              "3;A;501234;1002;2024-06-10 08:15:00;3.2.1;Anna Rossi;POSITIVE;Calibration (7-10 bar point) and leak "
              "test;62;NEGATIVE;\n"
              "4;B;777;5;2024-05-31 23:59:59;3.2.1;\"Rossi; \"\"Anna\"\"\";POSITIVE;TOLF filter is present (cod. KRT VB "
              "627);1;\"OK\nchecked\";\n";
        QCOMPARE(read(m_out.filePath(QStringLiteral("all.csv"))), expected);
    }

    void csvField_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain text") << QVariant(QStringLiteral("Anna Rossi")) << QStringLiteral("Anna Rossi");
        QTest::newRow("null") << QVariant() << QString();
        QTest::newRow("integer") << QVariant(123) << QStringLiteral("123");
        QTest::newRow("whole real") << QVariant(50.0) << QStringLiteral("50");
        QTest::newRow("rounded real") << QVariant(66.67) << QStringLiteral("66.67");
        QTest::newRow("comma stays") << QVariant(QStringLiteral("a, b")) << QStringLiteral("a, b");
        QTest::newRow("separator") << QVariant(QStringLiteral("a;b")) << QStringLiteral("\"a;b\"");
        QTest::newRow("double quote") << QVariant(QStringLiteral("5\" gauge")) << QStringLiteral("\"5\"\" gauge\"");
        QTest::newRow("line feed") << QVariant(QStringLiteral("a\nb")) << QStringLiteral("\"a\nb\"");
        QTest::newRow("carriage return") << QVariant(QStringLiteral("a\rb")) << QStringLiteral("\"a\rb\"");
    }
    void csvField()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, field);
        QCOMPARE(CReportExp::csvField(value), field);
    }

    void keyFigures_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QByteArray>("firstPass");
        QTest::addColumn<QByteArray>("reportsCount");
        QTest::addColumn<QByteArray>("failures");

        const QByteArray allFirstPass = firstPassHeader + "A;66.67;\nB;100;\nC;0;\n";
        const QByteArray allCount = countHeader + "A;501234;418;1001;2;\nA;501234;419;1002;1;\nB;777;420;5;1;\nC;777;421;6;1;\n";
        const QByteArray allFailures = failureHeader
            + "TOLF filter is present (cod. KRT VB 627);0;\nNew oil, used oil and UV dye cells calibration;1;\n"
              "Calibration (7-10 bar point) and leak test;1;\n";
        const QDate june1(2024, 6, 1);
        const QDate june10(2024, 6, 10);

        QTest::newRow("all dates") << int(CReportExp::EXP_CSV_KPI) << QDate() << QDate() << allFirstPass << allCount
                                   << allFailures;
        // From-date's first second inside, to-date's reports outside.
        QTest::newRow("period") << int(CReportExp::EXP_CSV_KPI_RANGE) << june1 << june10
                                << firstPassHeader + "A;50;\nC;0;\n"
                                << countHeader + "A;501234;418;1001;2;\nC;777;421;6;1;\n"
                                << failureHeader + "New oil, used oil and UV dye cells calibration;1;\n";
        QTest::newRow("period to the day after") << int(CReportExp::EXP_CSV_KPI_RANGE) << june1 << june10.addDays(1)
                                                 << firstPassHeader + "A;66.67;\nC;0;\n"
                                                 << countHeader + "A;501234;418;1001;2;\nA;501234;419;1002;1;\nC;777;421;6;1;\n"
                                                 << failureHeader
                + "New oil, used oil and UV dye cells calibration;1;\nCalibration (7-10 bar point) and leak test;1;\n";
        QTest::newRow("from after to") << int(CReportExp::EXP_CSV_KPI_RANGE) << june10 << june1 << firstPassHeader
                                       << countHeader << failureHeader;
        QTest::newRow("period with one date") << int(CReportExp::EXP_CSV_KPI_RANGE) << june1 << QDate() << allFirstPass
                                              << allCount << allFailures;
    }
    void keyFigures()
    {
        QFETCH(int, type);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QByteArray, firstPass);
        QFETCH(QByteArray, reportsCount);
        QFETCH(QByteArray, failures);

        CReportExp exporter;
        ExportEvents events(&exporter);
        QVERIFY(exporter.exportTo(type, url(m_out.path()), from, to));
        QCOMPARE(events.list(), ExportEvents::of(type));
        QCOMPARE(kpiFile("_kpi_firstpass_rate"), firstPass);
        QCOMPARE(kpiFile("_kpi_reports_count"), reportsCount);
        QCOMPARE(kpiFile("_kpi_testitem_failure_count"), failures);
    }

    void unknownTypeWritesNothing()
    {
        CReportExp exporter;
        ExportEvents events(&exporter);
        QVERIFY(!exporter.exportTo(3, url(m_out.path()), QDate(), QDate()));
        QCOMPARE(events.list(), ExportEvents::of(3, QStringLiteral("unknown export type 3")));
        QVERIFY(QDir(m_out.path()).entryList(QDir::Files).isEmpty());
    }

    // A target that cannot be written: the export fails at once with the reason, which the
    // log line gives too, and nothing is made. A target that is no regular file is refused
    // without waiting on it: a named pipe without a reader (also through a symbolic link)
    // would hold the export, and with it STOP and quitting, for as long as none comes.
    void unwritableTarget_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("kind"); // what the file (or first key-figure file) is
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("method");
        const int all = CReportExp::EXP_CSV_ALL;
        const int kpi = CReportExp::EXP_CSV_KPI;
        const QString dump = QStringLiteral("(exportAllToCSV)");
        const QString figures = QStringLiteral("(exportKpiToCSV)");
        const QString missing = QStringLiteral("No such file or directory");
        const QString pipe = QStringLiteral("Is a named pipe, not a regular file");
        QTest::newRow("full dump, missing folder")
            << all << QStringLiteral("missing/folder/all.csv") << QString() << missing << dump;
        QTest::newRow("key figures, missing folder")
            << kpi << QStringLiteral("missing/folder") << QString() << missing << figures;
        QTest::newRow("full dump, named pipe") << all << QStringLiteral("all.csv") << QStringLiteral("fifo") << pipe << dump;
        QTest::newRow("full dump, symbolic link to a named pipe")
            << all << QStringLiteral("all.csv") << QStringLiteral("link to fifo") << pipe << dump;
        QTest::newRow("full dump, socket") << all << QStringLiteral("all.csv") << QStringLiteral("socket")
                                           << QStringLiteral("Is a socket, not a regular file") << dump;
        QTest::newRow("full dump, folder") << all << QStringLiteral("all.csv") << QStringLiteral("folder")
                                           << QStringLiteral("Is a folder, not a regular file") << dump;
        QTest::newRow("full dump, device") << all << QStringLiteral("/dev/null") << QString()
                                           << QStringLiteral("Is a device, not a regular file") << dump;
        QTest::newRow("key figures, named pipe") << kpi << QString() << QStringLiteral("fifo") << pipe << figures;
        QTest::newRow("period, named pipe")
            << int(CReportExp::EXP_CSV_KPI_RANGE) << QString() << QStringLiteral("fifo") << pipe << figures;
    }
    void unwritableTarget()
    {
        QFETCH(int, type);
        QFETCH(QString, target);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(QString, method);
        // The name that is made a pipe, a socket or a folder: the dump's file, or the first
        // key-figure file in the folder.
        const QString name = target.startsWith(QLatin1Char('/'))
            ? target
            : m_out.filePath(target.isEmpty() ? kpiName("_kpi_firstpass_rate") : target);
        const QString fifo = kind == QLatin1String("link to fifo") ? m_out.filePath(QStringLiteral("pipe")) : name;
        QVERIFY(SpecialFiles::make(kind, name, fifo));
        const QStringList before = QDir(m_out.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

        const QString targetUrl = url(target.isEmpty() ? m_out.path() : name);
        MessageCollector log;
        bool result = true;
        QStringList seen;
        const auto run = [&] {
            CReportExp exporter;
            ExportEvents events(&exporter);
            result = exporter.exportTo(type, targetUrl, QDate(), QDate());
            seen = events.list();
        };
        QVERIFY2(SpecialFiles::endsWithoutReader(run, fifo), "the export waited for a reader");
        QVERIFY(!result);
        QCOMPARE(seen, ExportEvents::of(type, reason));
        const QString line = QStringLiteral("[CReportExp] %1 Could not open file for writing \"%2\" \"%3\"")
                                 .arg(method, targetUrl, reason);
        QVERIFY2(log.contains(line), qPrintable(log.messages().join(QLatin1Char('\n'))));
        QCOMPARE(QDir(m_out.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before);
        if (!kind.isEmpty())
            QVERIFY(!QFileInfo(name).isFile());
    }

    // The program's own database file and its companions are no export target, however the
    // target names them: the export fails with the reason before it writes anything, and
    // the database's files and the folder stay exactly as they were. For the key figures the
    // folder is spelt differently, and one of its three files is a link to the database.
    void databaseIsNoTarget_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<QString>("companion"); // "" for the database file itself
        QTest::addColumn<QString>("kpiFile");   // the key-figure file that is the link
        QTest::addColumn<QString>("folderSpelling");
        const int all = CReportExp::EXP_CSV_ALL;
        for (const QString &spelling : PathSpelling::kinds())
            QTest::addRow("full dump, database, %s", qPrintable(spelling)) << all << spelling << QString() << QString()
                                                                           << QString();
        QTest::newRow("full dump, -wal, symbolic link") << all << QStringLiteral("symbolic link") << QStringLiteral("-wal")
                                                        << QString() << QString();
        QTest::newRow("full dump, -wal, hard link") << all << QStringLiteral("hard link") << QStringLiteral("-wal")
                                                    << QString() << QString();
        QTest::newRow("full dump, -shm, through ..") << all << QStringLiteral("through ..") << QStringLiteral("-shm")
                                                     << QString() << QString();
        QTest::newRow("full dump, -journal not there, own path")
            << all << QStringLiteral("own path") << QStringLiteral("-journal") << QString() << QString();
        QTest::newRow("full dump, -journal not there, symbolic link")
            << all << QStringLiteral("symbolic link") << QStringLiteral("-journal") << QString() << QString();
        const int kpi = CReportExp::EXP_CSV_KPI;
        const QString count = kpiName("_kpi_reports_count");
        const QString first = kpiName("_kpi_firstpass_rate");
        const QString failures = kpiName("_kpi_testitem_failure_count");
        QTest::newRow("key figures, database, symbolic link")
            << kpi << QStringLiteral("symbolic link") << QString() << count << QStringLiteral("own path");
        QTest::newRow("key figures, database, hard link")
            << kpi << QStringLiteral("hard link") << QString() << failures << QStringLiteral("own path");
        QTest::newRow("key figures, -wal, hard link, folder through ..")
            << kpi << QStringLiteral("hard link") << QStringLiteral("-wal") << first << QStringLiteral("through ..");
        QTest::newRow("key figures, -shm, symbolic link, relative folder")
            << kpi << QStringLiteral("symbolic link") << QStringLiteral("-shm") << count << QStringLiteral("relative path");
        QTest::newRow("period, -journal not there, symbolic link")
            << int(CReportExp::EXP_CSV_KPI_RANGE) << QStringLiteral("symbolic link") << QStringLiteral("-journal")
            << failures << QStringLiteral("own path");
    }
    void databaseIsNoTarget()
    {
        QFETCH(int, type);
        QFETCH(QString, spelling);
        QFETCH(QString, companion);
        QFETCH(QString, kpiFile);
        QFETCH(QString, folderSpelling);
        const QString database = GlobalUtility::databasePath();
        const QStringList databaseFiles{database, database + QStringLiteral("-wal"), database + QStringLiteral("-shm"),
                                        database + QStringLiteral("-journal")};
        QVERIFY(QFile::exists(database + QStringLiteral("-wal"))); // the database is open
        const QString protectedFile = database + companion;
        const PathSpelling target(spelling, protectedFile, m_out.filePath(kpiFile.isEmpty() ? QStringLiteral("all.csv") : kpiFile));
        QVERIFY(target.valid());
        // The key figures' folder, spelt in its own way.
        std::unique_ptr<PathSpelling> folder;
        QString targetUrl = target.url();
        if (type != CReportExp::EXP_CSV_ALL) {
            folder = std::make_unique<PathSpelling>(folderSpelling, m_out.path(), QString());
            QVERIFY(folder->valid());
            targetUrl = folder->url();
        }
        const QList<QByteArray> before = PathSpelling::contents(databaseFiles);
        const QStringList entries = QDir(m_out.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

        MessageCollector log;
        CReportExp exporter;
        ExportEvents events(&exporter);
        QVERIFY(!exporter.exportTo(type, targetUrl, QDate(2024, 6, 1), QDate(2024, 6, 10)));
        const QString reason = QStringLiteral("Is the program's own database file tooldb.db%1, which must not be overwritten")
                                   .arg(companion);
        QCOMPARE(events.list(), ExportEvents::of(type, reason));
        const QString method = type == CReportExp::EXP_CSV_ALL ? QStringLiteral("(exportAllToCSV)")
                                                               : QStringLiteral("(exportKpiToCSV)");
        const QString line = QStringLiteral("[CReportExp] %1 Could not open file for writing \"%2\" \"%3\"")
                                 .arg(method, targetUrl, reason);
        QVERIFY2(log.contains(line), qPrintable(log.messages().join(QLatin1Char('\n'))));
        QCOMPARE(PathSpelling::contents(databaseFiles), before);
        QCOMPARE(QDir(m_out.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), entries);
        QVERIFY(PipelineTestDb::count(QStringLiteral("W358REPORT")) > 0);
    }

    // Every file that an export replaces keeps the earlier file's mode and owner: here a
    // read-only file of another user, which root writes as a direct write would.
    void replacedFilesKeepModeAndOwner_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("full dump") << int(CReportExp::EXP_CSV_ALL) << QStringLiteral("all.csv")
                                   << QStringList{QStringLiteral("all.csv")};
        QTest::newRow("key figures") << int(CReportExp::EXP_CSV_KPI) << QString()
                                     << QStringList{kpiName("_kpi_firstpass_rate"), kpiName("_kpi_reports_count"),
                                                    kpiName("_kpi_testitem_failure_count")};
    }
    void replacedFilesKeepModeAndOwner()
    {
        QFETCH(int, type);
        QFETCH(QString, target);
        QFETCH(QStringList, files);
        const FileAttributes::User nobody = FileAttributes::nobody();
        if (::geteuid() != 0 || !nobody.valid())
            QSKIP("giving a file to the user \"nobody\" needs root and that user");
        for (const QString &name : files) {
            QFile earlier(m_out.filePath(name));
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier;\n");
            earlier.close();
            QVERIFY(FileAttributes::set(earlier.fileName(), 0444, nobody.uid, nobody.gid));
        }
        CReportExp exporter;
        QVERIFY(exporter.exportTo(type, url(target.isEmpty() ? m_out.path() : m_out.filePath(target)), QDate(), QDate()));
        const FileAttributes expected{0444, nobody.uid, nobody.gid};
        for (const QString &name : files) {
            QVERIFY2(!read(m_out.filePath(name)).startsWith("earlier"), qPrintable(name));
            QCOMPARE(FileAttributes::of(m_out.filePath(name)).text(), expected.text());
        }
    }

    // A connection that does not open is announced once, by getDatabase, and so is a
    // statement that fails; the export fails with that error text. An earlier file of the
    // name being written stays as it was, the later key-figure files are not made, and the
    // end follows.
    void databaseFailure_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("keptFile");
        QTest::addColumn<bool>("statementFails");
        for (const bool statement : {false, true}) {
            const char *what = statement ? "statement fails" : "connection does not open";
            QTest::addRow("full dump, %s", what)
                << int(CReportExp::EXP_CSV_ALL) << QStringLiteral("all.csv") << QStringLiteral("all.csv") << statement;
            QTest::addRow("key figures, %s", what)
                << int(CReportExp::EXP_CSV_KPI) << QString() << kpiName("_kpi_firstpass_rate") << statement;
            QTest::addRow("period, %s", what)
                << int(CReportExp::EXP_CSV_KPI_RANGE) << QString() << kpiName("_kpi_firstpass_rate") << statement;
        }
    }
    void databaseFailure()
    {
        QFETCH(int, type);
        QFETCH(QString, target);
        QFETCH(QString, keptFile);
        QFETCH(bool, statementFails);
        {
            QFile earlier(m_out.filePath(keptFile));
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier;\n");
        }
        CReportExp exporter;
        ExportEvents events(&exporter);
        QSignalSpy errors(PAppContext::instance(), &PAppContext::databaseError);
        {
            std::unique_ptr<UnopenableDatabase> unopenable;
            if (statementFails)
                PipelineTestDb::run(QStringLiteral("ALTER TABLE \"W358REPORT\" RENAME TO away"));
            else
                unopenable = std::make_unique<UnopenableDatabase>();
            const bool result = exporter.exportTo(type, url(target.isEmpty() ? m_out.path() : m_out.filePath(target)),
                                                  QDate(2024, 6, 1), QDate(2024, 6, 10));
            if (statementFails)
                PipelineTestDb::run(QStringLiteral("ALTER TABLE away RENAME TO \"W358REPORT\""));
            QVERIFY(!result);
        }
        QCOMPARE(errors.count(), 1);
        const QString error = errors.at(0).at(0).toString();
        QVERIFY(!error.isEmpty());
        QCOMPARE(events.list(), ExportEvents::of(type, error));
        QCOMPARE(QDir(m_out.path()).entryList(QDir::Files), QStringList{keptFile});
        QCOMPARE(read(m_out.filePath(keptFile)), QByteArray("earlier;\n"));
    }

    // Each kind of file that a replacement could not simply take the place of, under each
    // cause that ends a full dump before its text is complete: the earlier file stays byte for
    // byte, under every name, with its mode, owner and attributes, and nothing is left beside
    // it. A file without free inodes fails like that where it would be replaced, and is
    // written where it is written in place anyway. A stop is no failure: the header and the
    // whole rows before it are committed, the ACL, user attribute and label carried over to
    // the file that replaces the earlier one, the others written in place.
    // A read-only folder and a foreign owner are met by root through an export thread that
    // lacks the capability that overrides them.
    void targetsAndCauses_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("outcome"); // "kept", "written" or "stopped"
        QTest::addColumn<bool>("replaced");
        const QStringList inPlace{QStringLiteral("hard link"), QStringLiteral("read-only folder"),
                                  QStringLiteral("foreign owner")};
        for (const char *target : {"hard link", "user attribute", "ACL", "label", "read-only folder", "foreign owner"}) {
            const bool replaced = !inPlace.contains(QLatin1String(target));
            for (const char *cause : {"damaged database", "locked database", "full disk"})
                QTest::addRow("%s, %s", target, cause) << QString::fromLatin1(target) << QString::fromLatin1(cause)
                                                       << QStringLiteral("kept") << false;
            const bool needsNewFile = replaced || QLatin1String(target) == QLatin1String("foreign owner");
            QTest::addRow("%s, no free inode", target) << QString::fromLatin1(target) << QStringLiteral("no free inode")
                                                      << (needsNewFile ? QStringLiteral("kept") : QStringLiteral("written"))
                                                      << false;
            QTest::addRow("%s, STOP", target) << QString::fromLatin1(target) << QStringLiteral("STOP")
                                              << QStringLiteral("stopped") << replaced;
        }
    }
    void targetsAndCauses()
    {
        QFETCH(QString, target);
        QFETCH(QString, cause);
        QFETCH(QString, outcome);
        QFETCH(bool, replaced); // else the earlier file keeps its inode
        const FileAttributes::User nobody = FileAttributes::nobody();
        if (::geteuid() != 0 || !nobody.valid())
            QSKIP("a label, a foreign owner and capabilities to drop need root and the user \"nobody\"");
        const bool disk = cause == QLatin1String("full disk") || cause == QLatin1String("no free inode");
        // What an export that is not stopped would write, to compare with.
        QVERIFY(CReportExp().exportAllToCSV(url(m_out.filePath(QStringLiteral("reference.csv")))));
        const QByteArray reference = read(m_out.filePath(QStringLiteral("reference.csv")));

        std::unique_ptr<FullFolder> fullFolder;
        if (disk) {
            fullFolder = std::make_unique<FullFolder>("1m,nr_inodes=64");
            if (!fullFolder->isMounted())
                QSKIP(qPrintable(QStringLiteral("no file system to fill: ") + fullFolder->reason()));
        }
        const QString folder = (disk ? fullFolder->path() : m_out.path()) + QStringLiteral("/out");
        const QString file = folder + QStringLiteral("/all.csv");
        const QString other = folder + QStringLiteral("/other.csv");
        QVERIFY(QDir().mkdir(folder));
        const QByteArray earlier = "earlier;\n";
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(earlier) == earlier.size());
        }
        QVERIFY(FileAttributes::set(file, 0644, 0, 0));
        if (target == QLatin1String("hard link"))
            QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()) == 0);
        if (target == QLatin1String("user attribute"))
            QVERIFY(FileAttributes::setAttribute(file, "user.note", "1"));
        if (target == QLatin1String("ACL"))
            QVERIFY(FileAttributes::setAcl(file, nobody.uid));
        // Root may set a label also where no security module uses it.
        if (target == QLatin1String("label"))
            QVERIFY(FileAttributes::setAttribute(file, "security.selinux", "system_u:object_r:user_home_t:s0"));
        if (target == QLatin1String("foreign owner"))
            QVERIFY(FileAttributes::set(file, 0666, nobody.uid, nobody.gid));

        // More than the earlier file's block holds, where the disk is full.
        std::unique_ptr<BulkReports> bulk;
        if (cause == QLatin1String("full disk")) {
            bulk = std::make_unique<BulkReports>(400);
            QVERIFY(fullFolder->fill());
        }
        if (cause == QLatin1String("no free inode"))
            QVERIFY(fullFolder->fillInodes());
        if (target == QLatin1String("read-only folder"))
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        std::unique_ptr<DatabaseCopy> copy;
        if (cause.endsWith(QLatin1String("database"))) {
            copy = std::make_unique<DatabaseCopy>();
            QVERIFY(copy->isMade());
            QVERIFY(cause == QLatin1String("damaged database") ? copy->damage() : copy->lock());
        }
        const FileAttributes before = FileAttributes::of(file);
        const QMap<QByteArray, QByteArray> attributes = FileAttributes::extended(file);
        const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);

        bool result = false;
        QStringList events;
        bool dropped = true;
        const auto run = [&] {
            if (target == QLatin1String("read-only folder"))
                dropped = ThreadCapabilities::drop({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH});
            if (target == QLatin1String("foreign owner"))
                dropped = ThreadCapabilities::drop({CAP_CHOWN});
            CReportExp exporter;
            ExportEvents seen(&exporter);
            if (cause == QLatin1String("STOP"))
                QObject::connect(
                    &exporter, &CReportExp::exportStarted, &exporter,
                    [&] { QMetaObject::invokeMethod(&exporter, &CReportExp::requestStop, Qt::QueuedConnection); },
                    Qt::DirectConnection);
            result = exporter.exportTo(CReportExp::EXP_CSV_ALL, url(file), QDate(), QDate());
            events = seen.list();
        };
        std::unique_ptr<QThread> thread(QThread::create(run));
        thread->start();
        thread->wait();
        QVERIFY2(dropped, "the export thread kept its capabilities");
        copy.reset();

        QCOMPARE(result, outcome != QLatin1String("kept"));
        QVERIFY2(events.size() == (result ? 2 : 3), qPrintable(events.join(QLatin1Char('\n'))));
        const QByteArray expected = outcome == QLatin1String("kept")
            ? earlier
            : outcome == QLatin1String("written") ? reference : reference.left(reference.indexOf('\n', dumpHeader.size()) + 1);
        QCOMPARE(read(file), expected);
        if (target == QLatin1String("hard link"))
            QCOMPARE(read(other), expected);
        const FileAttributes after = FileAttributes::of(file);
        QCOMPARE(after.text(), before.text());
        QCOMPARE(after.inode != before.inode, replaced);
        QCOMPARE(FileAttributes::extended(file), attributes);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot), names);
        if (target == QLatin1String("read-only folder"))
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    }

    // A write that fails for want of space: false, the log line with the path and the
    // reason, the failure with that reason and the end signal, and the earlier files of
    // those names as they were, with no partial file beside them.
    void failedWrite_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("earlierFiles");
        QTest::addColumn<QString>("method");
        QTest::newRow("full dump") << int(CReportExp::EXP_CSV_ALL) << QStringLiteral("all.csv")
                                   << QStringList{QStringLiteral("all.csv")} << QStringLiteral("(exportAllToCSV)");
        QTest::newRow("key figures") << int(CReportExp::EXP_CSV_KPI) << QString()
                                     << QStringList{kpiName("_kpi_firstpass_rate"), kpiName("_kpi_reports_count"),
                                                    kpiName("_kpi_testitem_failure_count")}
                                     << QStringLiteral("(exportKpiToCSV)");
    }
    void failedWrite()
    {
        QFETCH(int, type);
        QFETCH(QString, target);
        QFETCH(QStringList, earlierFiles);
        QFETCH(QString, method);
        FullFolder folder;
        if (!folder.isMounted())
            QSKIP(qPrintable(QStringLiteral("no file system to fill: ") + folder.reason()));
        for (const QString &name : earlierFiles) {
            QFile earlier(folder.filePath(name));
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier " + name.toUtf8() + "\n");
        }
        QVERIFY(folder.fill());

        CReportExp exporter;
        ExportEvents events(&exporter);
        MessageCollector log;
        QVERIFY(!exporter.exportTo(type, url(target.isEmpty() ? folder.path() : folder.filePath(target)), QDate(), QDate()));
        QCOMPARE(events.list(), ExportEvents::of(type, QStringLiteral("No space left on device")));

        const QString line = QStringLiteral("[CReportExp] %1 ERROR: could not write file \"%2\" \"No space left on device\"")
                                 .arg(method, folder.filePath(earlierFiles.first()));
        QVERIFY2(log.contains(line), qPrintable(log.messages().join(QLatin1Char('\n'))));
        QStringList expected = earlierFiles;
        expected.sort();
        QCOMPARE(folder.entries(), expected);
        for (const QString &name : earlierFiles)
            QCOMPARE(read(folder.filePath(name)), "earlier " + name.toUtf8() + "\n");
    }

    // A disk that fills up during an export: once a write has failed the export reads no
    // further row, so that it ends at once with the reason, however large the table, and
    // holds no more than the row that failed; no partial file stays. The rows read are
    // counted by a request queued to the exporter, which lands once after every row and
    // queues itself again; no more than spare / 100 rows of over 100 bytes fit.
    void stopsAtFailedWrite_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("spare"); // bytes left on the disk
        for (const qint64 spare : {qint64(0), qint64(65536)}) {
            QTest::addRow("full dump, %lld bytes left", spare) << int(CReportExp::EXP_CSV_ALL) << spare;
            QTest::addRow("key figures, %lld bytes left", spare) << int(CReportExp::EXP_CSV_KPI) << spare;
        }
    }
    void stopsAtFailedWrite()
    {
        QFETCH(int, type);
        QFETCH(qint64, spare);
        FullFolder folder("1m");
        if (!folder.isMounted())
            QSKIP(qPrintable(QStringLiteral("no file system to fill: ") + folder.reason()));
        const int rows = 20000;
        const BulkReports bulk(rows);
        QVERIFY(PipelineTestDb::count(QStringLiteral("W358REPORTRESULT")) > rows);
        QVERIFY(folder.fill(spare));

        CReportExp exporter;
        ExportEvents events(&exporter);
        int rowsRead = 0;
        bool counting = true;
        std::function<void()> count = [&] {
            ++rowsRead;
            if (counting)
                QMetaObject::invokeMethod(&exporter, count, Qt::QueuedConnection);
        };
        QMetaObject::invokeMethod(&exporter, count, Qt::QueuedConnection);
        const QString target = type == CReportExp::EXP_CSV_ALL ? folder.filePath(QStringLiteral("all.csv")) : folder.path();
        const bool result = exporter.exportTo(type, url(target), QDate(), QDate());
        counting = false;
        QVERIFY(!result);
        QCOMPARE(events.list(), ExportEvents::of(type, QStringLiteral("No space left on device")));
        QVERIFY2(rowsRead <= spare / 100 + 1, qPrintable(QStringLiteral("%1 of %2 rows read").arg(rowsRead).arg(rows)));
        QCOMPARE(folder.entries(), QStringList());
    }

    // A stop while the second key-figure file is written: the first file is complete, the
    // second holds its header and the rows before the stop, the third is not made.
    void stopDuringSecondFile()
    {
        CReportExp exporter;
        const QString second = m_out.filePath(kpiName("_kpi_reports_count"));
        const QString first = m_out.filePath(kpiName("_kpi_firstpass_rate"));
        // Queued to the exporter, it runs whenever the export lets the requests queued to it
        // land, that is after every row. A file takes its name once it is complete, so the
        // first time it finds the first file is after the first row of the second.
        std::function<void()> watch = [&] {
            if (QFile::exists(first))
                exporter.requestStop();
            else
                QMetaObject::invokeMethod(&exporter, watch, Qt::QueuedConnection);
        };
        QMetaObject::invokeMethod(&exporter, watch, Qt::QueuedConnection);
        ExportEvents events(&exporter);
        QVERIFY(exporter.exportTo(CReportExp::EXP_CSV_KPI, url(m_out.path()), QDate(), QDate()));
        // A stopped export has not failed.
        QCOMPARE(events.list(), ExportEvents::of(CReportExp::EXP_CSV_KPI));
        QCOMPARE(kpiFile("_kpi_firstpass_rate"), firstPassHeader + "A;66.67;\nB;100;\nC;0;\n");
        QCOMPARE(read(second), countHeader + "A;501234;418;1001;2;\n");
        QVERIFY(!QFile::exists(m_out.filePath(kpiName("_kpi_testitem_failure_count"))));

        // The next export is not affected by that stop, nor by one sent while none runs.
        exporter.requestStop();
        QVERIFY(exporter.exportTo(CReportExp::EXP_CSV_KPI, url(m_out.path()), QDate(), QDate()));
        QCOMPARE(read(second).count('\n'), 5);
        QCOMPARE(kpiFile("_kpi_testitem_failure_count").count('\n'), 4);
    }

    // Requests that reach the export thread while a full dump runs there: a stop ends the
    // dump after its current row; a second export runs after the dump has returned, and a
    // stop sent after that request ends the dump and drops the second export unstarted.
    void requestsDuringExport_data()
    {
        QTest::addColumn<bool>("secondExport");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("dumpLines");
        QTest::addColumn<QByteArray>("firstPass");

        const QStringList one{QStringLiteral("started 0"), QStringLiteral("finished 0")};
        const QStringList two = one + QStringList{QStringLiteral("started 1"), QStringLiteral("finished 1")};
        QTest::newRow("stop") << false << true << one << 2 << QByteArray("<missing>");
        QTest::newRow("second export") << true << false << two << 6 << firstPassHeader + "A;66.67;\nB;100;\nC;0;\n";
        QTest::newRow("second export, then stop") << true << true << one << 2 << QByteArray("<missing>");
    }
    void requestsDuringExport()
    {
        QFETCH(bool, secondExport);
        QFETCH(bool, stop);
        QFETCH(QStringList, events);
        QFETCH(int, dumpLines);
        QFETCH(QByteArray, firstPass);

        QThread thread;
        CReportExp exporter;
        exporter.moveToThread(&thread);
        ExportEvents seen(&exporter);
        // Sent from the export thread once the dump has started, so they arrive during it.
        connect(
            &exporter, &CReportExp::exportStarted, this,
            [&](int type) {
                if (type != CReportExp::EXP_CSV_ALL)
                    return;
                if (secondExport)
                    QMetaObject::invokeMethod(&exporter, "exportTo", Qt::QueuedConnection,
                                              Q_ARG(int, CReportExp::EXP_CSV_KPI), Q_ARG(QString, url(m_out.path())),
                                              Q_ARG(QDate, QDate()), Q_ARG(QDate, QDate()));
                if (stop)
                    QMetaObject::invokeMethod(&exporter, &CReportExp::requestStop, Qt::QueuedConnection);
            },
            Qt::DirectConnection);

        thread.start();
        QMetaObject::invokeMethod(&exporter, "exportTo", Qt::QueuedConnection, Q_ARG(int, CReportExp::EXP_CSV_ALL),
                                  Q_ARG(QString, url(m_out.filePath(QStringLiteral("all.csv")))),
                                  Q_ARG(QDate, QDate()), Q_ARG(QDate, QDate()));
        QTRY_COMPARE(seen.list().size(), events.size());
        thread.quit();
        thread.wait();
        QCOMPARE(seen.list(), events);
        QCOMPARE(read(m_out.filePath(QStringLiteral("all.csv"))).count('\n'), dumpLines);
        QCOMPARE(kpiFile("_kpi_firstpass_rate"), firstPass);
        QCOMPARE(QFile::exists(m_out.filePath(kpiName("_kpi_reports_count"))), secondExport && !stop);
    }

    void emptyDatabase()
    {
        PipelineTestDb::clear();
        CReportExp exporter;
        QVERIFY(exporter.exportAllToCSV(url(m_out.filePath(QStringLiteral("all.csv")))));
        QVERIFY(exporter.exportKpiToCSV(url(m_out.path())));
        QCOMPARE(read(m_out.filePath(QStringLiteral("all.csv"))), dumpHeader);
        QCOMPARE(kpiFile("_kpi_firstpass_rate"), firstPassHeader);
        QCOMPARE(kpiFile("_kpi_reports_count"), countHeader);
        QCOMPARE(kpiFile("_kpi_testitem_failure_count"), failureHeader);
    }
};

const QByteArray TestCReportExp::dumpHeader =
    "id;machine;partnum;serial;date;w358ver;operator;finalresult;testname;testid;testresult;\n";
const QByteArray TestCReportExp::firstPassHeader = "machine;percentage;\n";
const QByteArray TestCReportExp::countHeader = "machine;partnum;simserial;serial;numtests;\n";
const QByteArray TestCReportExp::failureHeader = "testname;negative count;\n";

QTEST_MAIN(TestCReportExp)
#include "tst_creportexp.moc"
