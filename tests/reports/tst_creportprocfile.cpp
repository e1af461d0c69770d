#include "core/messagecollector.h"
#include "creportcounter.h"
#include "creportproc.h"
#include "globalutility.h"
#include "pipelinetestdb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

// The per-file task: the decision between new, changed and unchanged files, the rollback of
// a failing file, the stored hash and the file's key, on the real database.
class TestCReportProcFile : public QObject
{
    Q_OBJECT

    enum Before { NoRow, RowWithoutHash, Processed };

    QTemporaryDir m_folder;

    static QString fixture(const QString &name)
    {
        return QStringLiteral(PELKO_TEST_DATA_DIR "/pipeline/") + name;
    }
    // Puts the fixture's content at path, or removes the file when name is empty.
    static void place(const QString &name, const QString &path)
    {
        QFile::remove(path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!name.isEmpty())
            QVERIFY(QFile::copy(fixture(name), path));
    }
    bool process(const QString &path) { return CReportProc::processFile(QFileInfo(path), m_folder.path()); }
    static QStringList counts()
    {
        QCoreApplication::processEvents();
        const CReportCounter *c = CReportCounter::instance();
        return {QStringLiteral("new %1").arg(c->newFiles()), QStringLiteral("changed %1").arg(c->changedFiles()),
                QStringLiteral("unchanged %1").arg(c->unchangedFiles()),
                QStringLiteral("skipped %1").arg(c->skippedFiles())};
    }
    static QString sha256(const QString &name)
    {
        QFile f(fixture(name));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    }
    static QVariant storedHash(const QString &key)
    {
        return PipelineTestDb::scalar(QStringLiteral("SELECT hash FROM \"W358REPORTFILE\" WHERE filepath = ?"), {key});
    }
    static int rows(const QString &key)
    {
        return PipelineTestDb::scalar(QStringLiteral("SELECT COUNT(1) FROM \"W358REPORTFILE\" WHERE filepath = ?"), {key})
            .toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        PipelineTestDb::startApplication();
        QVERIFY(m_folder.isValid());
    }
    void init()
    {
        PipelineTestDb::clear();
        QDir(m_folder.path()).removeRecursively();
        QDir().mkpath(m_folder.path());
        CReportCounter::instance()->resetCounters();
    }

    void decision_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("counted");
        QTest::addColumn<QString>("log");
        QTest::addColumn<bool>("rowKept");
        QTest::addColumn<int>("reports");
        QTest::addColumn<int>("results");

        const QString good = QStringLiteral("two_reports.txt");
        const QString changed = QStringLiteral("two_reports_changed.txt");
        const QString broken = QStringLiteral("two_reports_broken.txt");
        const QString rollback = QStringLiteral("(processFile) ERROR: an error occurred rolling back \"r.txt\"");
        const QString notChanged = QStringLiteral("(processFile) NOT CHANGED");
        const auto counted = [](int n, int c, int u, int s) {
            return QStringList{QStringLiteral("new %1").arg(n), QStringLiteral("changed %1").arg(c),
                               QStringLiteral("unchanged %1").arg(u), QStringLiteral("skipped %1").arg(s)};
        };

        QTest::newRow("new file") << int(NoRow) << QString() << good << true << counted(1, 0, 0, 0) << QString() << true
                                  << 2 << 8;
        QTest::newRow("unchanged file") << int(Processed) << good << good << true << counted(0, 0, 1, 0) << notChanged
                                        << true << 2 << 8;
        QTest::newRow("one changed byte") << int(Processed) << good << changed << true << counted(0, 1, 0, 0)
                                          << QString() << true << 2 << 8;
        QTest::newRow("row without hash") << int(RowWithoutHash) << QString() << good << true << counted(1, 0, 0, 0)
                                          << QString() << true << 2 << 8;
        QTest::newRow("failing new file") << int(NoRow) << QString() << broken << false << counted(1, 0, 0, 1)
                                          << rollback << false << 0 << 0;
        QTest::newRow("failing changed file") << int(Processed) << good << broken << false << counted(0, 1, 0, 1)
                                              << rollback << false << 0 << 0;
        QTest::newRow("unreadable file") << int(NoRow) << QString() << QString() << true << counted(1, 0, 0, 0)
                                         << QString() << true << 0 << 0;
        QTest::newRow("unreadable file again") << int(Processed) << QString() << QString() << true
                                               << counted(0, 0, 1, 0) << notChanged << true << 0 << 0;
    }
    void decision()
    {
        QFETCH(int, before);
        QFETCH(QString, earlier);
        QFETCH(QString, now);
        QFETCH(bool, result);
        QFETCH(QStringList, counted);
        QFETCH(QString, log);
        QFETCH(bool, rowKept);
        QFETCH(int, reports);
        QFETCH(int, results);

        const QString path = m_folder.filePath(QStringLiteral("r.txt"));
        const QString key = QStringLiteral("r.txt");
        if (before == RowWithoutHash)
            PipelineTestDb::addFile(key, QVariant(QVariant::String));
        if (before == Processed) {
            place(earlier, path);
            QVERIFY(process(path));
            counts();
            CReportCounter::instance()->resetCounters();
        }
        place(now, path);

        MessageCollector messages;
        QCOMPARE(process(path), result);
        QCOMPARE(counts(), counted);
        if (!log.isEmpty())
            QVERIFY2(messages.messages().join('\n').contains(log), qPrintable(log));

        QCOMPARE(rows(key), rowKept ? 1 : 0);
        if (rowKept) {
            // The hash of what was read, the empty text for an unreadable file; never NULL.
            const QVariant hash = storedHash(key);
            QVERIFY(!hash.isNull());
            QCOMPARE(hash.toString(), now.isEmpty() ? QString() : sha256(now));
        }
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORT")), reports);
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTRESULT")), results);
        if (now.endsWith(QLatin1String("_changed.txt"))) {
            QCOMPARE(PipelineTestDb::scalar(QStringLiteral("SELECT COUNT(1) FROM \"W358REPORT\" WHERE operator = ?"),
                                            {QStringLiteral("Anna Rosso")})
                         .toInt(),
                     2);
        }
    }

    // The key is the path relative to the report folder; equal names in two folders are two
    // files, and a report already stored from the first is not stored again.
    void keys()
    {
        const QStringList relative{QStringLiteral("r.txt"), QStringLiteral("line1/2024/r.txt"),
                                   QStringLiteral("line2/r.txt")};
        for (const QString &name : relative) {
            place(QStringLiteral("two_reports.txt"), m_folder.filePath(name));
            QVERIFY(process(m_folder.filePath(name)));
        }
        QSqlQuery query = PipelineTestDb::run(QStringLiteral("SELECT filepath, hash FROM \"W358REPORTFILE\" ORDER BY id"));
        QStringList keys;
        while (query.next()) {
            keys << query.value(0).toString();
            QCOMPARE(query.value(1).toString(), sha256(QStringLiteral("two_reports.txt")));
        }
        QCOMPARE(keys, relative);
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORT")), 2);
        QCOMPARE(counts(), (QStringList{QStringLiteral("new 3"), QStringLiteral("changed 0"),
                                        QStringLiteral("unchanged 0"), QStringLiteral("skipped 0")}));
    }

    // The task keeps its statements prepared; a connection opened again in between (which
    // ends them) costs nothing but preparing them anew.
    void connectionOpenedAgain()
    {
        const QString path = m_folder.filePath(QStringLiteral("r.txt"));
        place(QStringLiteral("two_reports.txt"), path);
        QVERIFY(process(path));
        QSignalSpy errors(PAppContext::instance(), &PAppContext::databaseError);
        QVERIFY(GlobalUtility::getDatabase().isOpen());
        place(QStringLiteral("two_reports_changed.txt"), path);
        QVERIFY(process(path));
        QVERIFY(process(path));
        QCOMPARE(errors.count(), 0);
        QCOMPARE(counts(), (QStringList{QStringLiteral("new 1"), QStringLiteral("changed 1"),
                                        QStringLiteral("unchanged 1"), QStringLiteral("skipped 0")}));
        QCOMPARE(storedHash(QStringLiteral("r.txt")).toString(), sha256(QStringLiteral("two_reports_changed.txt")));
    }

    void emptyFileName()
    {
        const QFileInfo noName(m_folder.path() + QStringLiteral("/"));
        QVERIFY(noName.fileName().isEmpty());
        QVERIFY(!CReportProc::processFile(noName, m_folder.path()));
        QCOMPARE(counts(), (QStringList{QStringLiteral("new 0"), QStringLiteral("changed 0"),
                                        QStringLiteral("unchanged 0"), QStringLiteral("skipped 1")}));
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTFILE")), 0);
    }
};

QTEST_MAIN(TestCReportProcFile)
#include "tst_creportprocfile.moc"
