/*
 * Exercises CReportFileProc's reading of report text without any database. Fixture bytes from the
 * test data directory go through decodeReportText, then setPath and parseText, and each case
 * inspects parsedReports: each entry has a fields map of QVariant values and a tests map of result
 * strings. Every check on the parser's log first clears ReportLogCollector, so messages and
 * countContaining cover only the parse under test. Most cases build their input by editing the
 * example report with string replacements; failureTable and phaseSectionStart first verify that
 * the replaced snippet occurs. Qt Test calls the private slots in declaration order, after
 * initTestCase.
 */
#include "creportfileproc.h"
#include "reportlogcollector.h"

#include <QFile>
#include <QTest>
#include <QTextCodec>
#include <QtConcurrent>

using Fields = CReportFileProc::ReportFields;
using Tests = CReportFileProc::TestResults;

// Cutting a file into reports and reading each report: fields, dates, the failure table,
// encodings and the parser's log lines. No database is involved.
class TestCReportParser : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase and held for the whole run; the tests reach the collected messages
    // only through the static calls clear, messages and countContaining.
    std::unique_ptr<ReportLogCollector> m_log;

    // Joins the name onto the reports folder under the build-defined data directory;
    // processedWithoutReports also uses it for a file that does not exist.
    static QString fixturePath(const QString &name) { return QStringLiteral(PELKO_TEST_DATA_DIR "/reports/") + name; }
    static QByteArray fixture(const QString &name)
    {
        QFile file(fixturePath(name));
        // A file that cannot be opened yields an empty array rather than failing here, so a lost
        // fixture shows up as a failed comparison in the test that used it.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Decoded through the same decodeReportText call that the file bytes take, so comparisons
    // against this text use exactly what the parser is given.
    static QString exampleText() { return CReportFileProc::decodeReportText(fixture(QStringLiteral("example.txt"))); }

    // Parses text as if read from a file named path; returns the parser's verdict.
    static bool parse(CReportFileProc &proc, const QString &text, const QString &path = QStringLiteral("/reports/a.txt"))
    {
        // The path must be set before parsing, because the parser's log lines end with it, as
        // logLines and failureTable check.
        proc.setPath(path);
        return proc.parseText(text);
    }

    // Sorted "key=value" lines: a mismatch shows the field that differs.
    static QStringList asLines(const Fields &fields)
    {
        QStringList lines;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            lines << it.key() + QLatin1Char('=') + it.value().toString();
        // Sorting makes the list independent of the container's iteration order, so equal maps
        // give equal lists and QCOMPARE points at the first differing line.
        lines.sort();
        return lines;
    }

    static Fields exampleFields()
    {
        // Exactly eight keys, each value a QString; DATE is already turned from the report's
        // month/day/year 12-hour form into a 24-hour year-month-day text.
        return Fields{{"MACHINE", QStringLiteral("W358-LINE-2")}, {"DATE", QStringLiteral("2024-03-07 13:05:09")},
                      {"SIMSERIAL", QStringLiteral("00417")},    {"W358VER", QStringLiteral("3.2.1")},
                      {"PARTNUM", QStringLiteral("0501234")},    {"SERIAL", QStringLiteral("2403000123")},
                      {"OPERATOR", QStringLiteral("Anna Rossi")}, {"RESULT", QStringLiteral("POSITIVE")}};
    }
    static Tests exampleTests()
    {
        // Visual checks are keyed by their whole text, phases only by their leading code, and the
        // value is all that follows the colon, so phase 26a keeps "PASS 7.2 bar"; three of each
        // make six entries.
        return Tests{{"TOLF filter is present (cod. KRT VB 627)", "OK"},
                     {"LED board is working (LQ-7250)", "OK"},
                     {"display is turned ON and touch is responsive", "NOT OK"},
                     {"1", "PASS"},
                     {"26a", "PASS 7.2 bar"},
                     {"41D", "FAIL"}};
    }

private Q_SLOTS:
    // After the test library's own message handler.
    void initTestCase() { m_log = std::make_unique<ReportLogCollector>(); }

    // Runs first, so that the expressions' first use happens on several threads at once.
    void firstUseFromManyThreads()
    {
        const QString text = exampleText();
        // The sixteen elements only set how many parses run; the lambda ignores their values.
        QVector<int> runs(16);
        const std::function<Fields(int)> parseOnce = [text](int) {
            CReportFileProc proc;
            proc.setPath(QStringLiteral("/reports/a.txt"));
            // QCOMPARE stays out of the worker threads: a failed parse, or one that gives other
            // than one report, returns an empty map, which then fails the comparison below.
            return proc.parseText(text) && proc.parsedReports().size() == 1 ? proc.parsedReports().first().fields : Fields();
        };
        // blockingMapped runs parseOnce on the global thread pool and returns only when all
        // sixteen results are in, in the order of runs.
        const QVector<Fields> results = QtConcurrent::blockingMapped<QVector<Fields>>(runs, parseOnce);
        for (const Fields &fields : results)
            QCOMPARE(asLines(fields), asLines(exampleFields()));
    }

    void exampleReportFieldByField()
    {
        CReportFileProc proc;
        const QString text = exampleText();
        // The decoded example must hold no carriage return; the encodings test compares its own
        // decoded text against this same string.
        QVERIFY(!text.contains(QLatin1Char('\r')));
        QVERIFY(parse(proc, text));
        QCOMPARE(proc.parsedReports().size(), 1);
        // Both maps must match exactly, so an extra or missing key fails here as well as a wrong
        // value.
        QCOMPARE(proc.parsedReports().first().fields, exampleFields());
        QCOMPARE(proc.parsedReports().first().tests, exampleTests());
    }

    void logLines()
    {
        ReportLogCollector::clear();
        CReportFileProc proc;
        QVERIFY(parse(proc, exampleText(), QStringLiteral("/r/a.txt")));
        const QStringList log = ReportLogCollector::messages();
        // Each expected line carries the QVariant debug form of the value and the quoted path
        // given at parse time; the operator is logged as OPERATOR NAME, and visual and phase lines
        // end with "of" instead of "from".
        const QStringList expected{
            R"x([CReportFileProc] (processReport) EXTRACTED MACHINE QVariant(QString, "W358-LINE-2") from "/r/a.txt")x",
            R"x([CReportFileProc] (processReport) EXTRACTED DATE QVariant(QString, "2024-03-07 13:05:09") from "/r/a.txt")x",
            R"x([CReportFileProc] (processReport) EXTRACTED OPERATOR NAME QVariant(QString, "Anna Rossi") from "/r/a.txt")x",
            R"x([CReportFileProc] (processReport) EXTRACTED RESULT QVariant(QString, "POSITIVE") from "/r/a.txt")x",
            R"x([CReportFileProc] (processReport) VISUAL RESULT "LED board is working (LQ-7250)" "OK" of "/r/a.txt")x",
            R"x([CReportFileProc] (processReport) PHASE RESULT "41D" "ROU, vehicle side (RH) - filter" "FAIL" of "/r/a.txt")x",
        };
        // Only a sample is matched whole; the counts below cover the rest: one EXTRACTED line per
        // field (eight) and one VISUAL RESULT or PHASE RESULT line per entry (three each). A PHASE
        // line also carries the description that the tests map drops.
        for (const QString &line : expected)
            QVERIFY2(log.contains(line), qPrintable(line));
        QCOMPARE(ReportLogCollector::countContaining(QStringLiteral("EXTRACTED ")), 8);
        QCOMPARE(ReportLogCollector::countContaining(QStringLiteral("VISUAL RESULT ")), 3);
        QCOMPARE(ReportLogCollector::countContaining(QStringLiteral("PHASE RESULT ")), 3);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        // Worked example: hour 1 with PM becomes 13; the next two rows show 12 PM staying 12 and
        // 12 AM becoming 00.
        QTest::newRow("PM") << "3/7/2024 1:05:09 PM" << "2024-03-07 13:05:09";
        QTest::newRow("noon") << "3/7/2024 12:05:09 PM" << "2024-03-07 12:05:09";
        QTest::newRow("after midnight") << "3/7/2024 12:05:09 AM" << "2024-03-07 00:05:09";
        QTest::newRow("last second") << "3/7/2024 11:59:59 PM" << "2024-03-07 23:59:59";
        QTest::newRow("AM") << "12/31/2024 9:00:00 AM" << "2024-12-31 09:00:00";
        // Only the upper-case marker counts: with a lower-case pm the hour is stored as written,
        // 01 rather than 13.
        QTest::newRow("lower-case marker") << "3/7/2024 1:05:09 pm" << "2024-03-07 01:05:09";
        // Rows expecting an empty string still give an accepted report, only with an empty DATE: a
        // year-first form, a time in the named spring-forward gap, a date with no time, a doubled
        // blank, hour 25 and a day the month lacks.
        QTest::newRow("other form") << "2024-03-07 13:05:09 PM" << "";
        QTest::newRow("spring-forward gap") << "3/10/2024 2:30:00 AM" << "";
        QTest::newRow("after the gap") << "3/10/2024 3:30:00 AM" << "2024-03-10 03:30:00";
        // The repeated fall-back hour is stored as written.
        QTest::newRow("repeated fall-back hour") << "11/3/2024 1:30:00 AM" << "2024-11-03 01:30:00";
        // With no AM or PM marker, hour 12 is stored as 00, the same as with AM.
        QTest::newRow("no marker") << "3/7/2024 12:00:00" << "2024-03-07 00:00:00";
        QTest::newRow("date only") << "3/7/2024" << "";
        QTest::newRow("two blanks") << "3/7/2024  1:05:09 PM" << "";
        QTest::newRow("hour 25") << "3/7/2024 25:00:00 AM" << "";
        QTest::newRow("30 February") << "2/30/2024 1:00:00 PM" << "";
        // Text after the marker is ignored and the date is stored as usual.
        QTest::newRow("trailing text") << "3/7/2024 1:05:09 PM EST" << "2024-03-07 13:05:09";
    }
    void dates()
    {
        QFETCH(QString, value);
        QFETCH(QString, stored);
        QString text = exampleText();
        // Only the value after the label changes, so the rest of the report stays the example.
        text.replace(QStringLiteral("Date and time: 3/7/2024 1:05:09 PM"), QStringLiteral("Date and time: ") + value);
        CReportFileProc proc;
        // An unreadable date does not reject the report: parsing still succeeds with one report.
        QVERIFY(parse(proc, text));
        QCOMPARE(proc.parsedReports().size(), 1);
        const QVariant date = proc.parsedReports().first().fields.value(QStringLiteral("DATE"));
        // DATE is a QString in every row, the unreadable ones included, where it is an empty
        // string rather than some other variant type.
        QCOMPARE(date.userType(), int(QMetaType::QString));
        QCOMPARE(date.toString(), stored);
    }

    // Each row edits the example report; a rejected report leaves no parsed report.
    void failureTable_data()
    {
        // from/to is the replacement, accepted the expected verdict, and message the logged text
        // that must appear; key and value name a field to check on an accepted report, and
        // testCount its number of test entries.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("testCount");
        // An empty key means no single field is checked.
        const QString none;
        // The example's visual and phase lines, removed whole to leave a section title with no
        // entries.
        const QString checks = QStringLiteral("- TOLF filter is present (cod. KRT VB 627): OK\n"
                                              "- LED board is working (LQ-7250): OK\n"
                                              "- display is turned ON and touch is responsive: NOT OK\n");
        const QString phases = QStringLiteral("1 - Initialization and serial number search: PASS\n"
                                              "26a - Calibration (7-10 bar point) and leak test: PASS 7.2 bar\n"
                                              "41D - ROU, vehicle side (RH) - filter: FAIL\n");
        // The machine name between the leading star and " - " becomes empty, which rejects the
        // report.
        QTest::newRow("empty machine name") << "* W358-LINE-2 - Part" << "* - Part" << false
                                            << "ERROR: missing machine name on a report of" << none << none << 0;
        QTest::newRow("no date line") << "Date and time: 3/7/2024 1:05:09 PM\n" << "" << false
                                      << "ERROR: missing date on a report of" << none << none << 0;
        // A date moved onto the next line counts as missing, so the value must follow its label on
        // the same line.
        QTest::newRow("date on the next line") << "Date and time: 3/7" << "Date and time:\n3/7" << false
                                               << "ERROR: missing date on a report of" << none << none << 0;
        QTest::newRow("no simulator serial") << "Simulator serial number: 00417\n" << "" << false
                                             << "ERROR: no simulator serial number on" << none << none << 0;
        // A serial label with nothing after it is accepted with an empty SIMSERIAL, while a
        // missing label rejects.
        QTest::newRow("empty simulator serial") << "Simulator serial number: 00417" << "Simulator serial number:" << true
                                                << "EXTRACTED SIMSERIAL" << "SIMSERIAL" << "" << 6;
        QTest::newRow("no version") << "W358 software version: 3.2.1\n" << "" << false << "WARN: W358 software version on"
                                    << none << none << 0;
        // Without the colon, the part-number label is not recognised.
        QTest::newRow("no part number label") << "Part number: 0501234" << "Part number 0501234" << false
                                              << "ERROR: missing part number on a report of" << none << none << 0;
        // The value is the whole rest of the line after the label, blanks included.
        QTest::newRow("value keeps its line") << "Part number: 0501234" << "Part number: 12345 rev B" << true
                                              << "EXTRACTED PARTNUM" << "PARTNUM" << "12345 rev B" << 6;
        QTest::newRow("no serial number") << "Serial number: 2403000123\n" << "" << false
                                          << "ERROR: missing serial number on a report of" << none << none << 0;
        // A missing operator only warns; the report is kept, with OPERATOR present but empty.
        QTest::newRow("no operator") << "Name of operator: Anna Rossi\n" << "" << true << "WARN: no operator name on"
                                     << "OPERATOR" << "" << 6;
        // The final result line needs its leading stars: a bare POSITIVE RESULT line is not read
        // as the result.
        QTest::newRow("no final result") << "********************************************** POSITIVE RESULT"
                                         << "POSITIVE RESULT" << false << "ERROR: missing result on a report of" << none
                                         << none << 0;
        // RESULT holds the word before RESULT, here NEGATIVE.
        QTest::newRow("negative result") << "* POSITIVE RESULT" << "* NEGATIVE RESULT" << true << "EXTRACTED RESULT"
                                         << "RESULT" << "NEGATIVE" << 6;
        // Without visual checks the report is kept with only its three phase entries.
        QTest::newRow("no visual section") << "VISUAL RESULTS\n" << "" << true
                                           << "WARN: missing VISUAL RESULTS on a report of" << none << none << 3;
        QTest::newRow("no visual entries") << checks << "" << true
                                           << "WARN: missing VISUAL RESULTS ENTRIES on a report of" << none << none << 3;
        // The phase section is required: a title other than STEPS or FASI rejects the report.
        QTest::newRow("no phase section") << "STEPS" << "STAGES" << false << "ERROR: missing PHASE RESULTS on a report of"
                                          << none << none << 0;
        QTest::newRow("FASI section") << "STEPS" << "FASI" << true << "PHASE RESULT" << none << none << 6;
        // A phase title without entries rejects, unlike a visual section without entries.
        QTest::newRow("no phase entries") << phases << "" << false
                                          << "ERROR: missing PHASE RESULTS ENTRIES on a report of" << none << none << 0;
    }
    void failureTable()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, testCount);
        QString text = exampleText();
        // If a fixture change removed `from`, replace would do nothing and the row would silently
        // test the unedited report.
        QVERIFY2(text.contains(from), qPrintable(from));
        text.replace(from, to);

        ReportLogCollector::clear();
        CReportFileProc proc;
        QCOMPARE(parse(proc, text, QStringLiteral("/r/b.txt")), accepted);
        QCOMPARE(proc.parsedReports().size(), accepted ? 1 : 0);
        const QString line = QStringLiteral("[CReportFileProc] (processReport) ") + message;
        QVERIFY2(ReportLogCollector::countContaining(line) > 0, qPrintable(ReportLogCollector::messages().join('\n')));
        // ERROR and WARN lines end with one blank and the quoted path, so the whole line must
        // appear exactly.
        if (message.startsWith(QLatin1String("ERROR:")) || message.startsWith(QLatin1String("WARN:")))
            QVERIFY(ReportLogCollector::messages().contains(line + QStringLiteral(" \"/r/b.txt\"")));
        if (!accepted)
            return;
        if (!key.isEmpty())
            QCOMPARE(proc.parsedReports().first().fields.value(key).toString(), value);
        QCOMPARE(proc.parsedReports().first().tests.size(), testCount);
        // Every accepted report keeps all eight fields, even when a value is empty or its line is
        // missing.
        QCOMPARE(proc.parsedReports().first().fields.size(), 8);
        if (testCount == 3) // without visual checks the entries' warning follows in any case
            QCOMPARE(ReportLogCollector::countContaining(QStringLiteral("WARN: missing VISUAL RESULTS ENTRIES on")), 1);
    }

    void cutting_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("machines");
        QTest::addColumn<int>("machineLines");
        // The second report fails after its machine was extracted, hence two EXTRACTED MACHINE
        // lines. parseText returns false, yet the first report stays in parsedReports: a rejection
        // does not undo reports already read.
        QTest::newRow("second of three broken") << "three_reports_second_broken.txt" << false
                                                << QStringList{"W358-LINE-2"} << 2;
        // Text after the last result does not break the file: both reports are read.
        QTest::newRow("text after the last result") << "trailing_text.txt" << true
                                                    << QStringList{"W358-LINE-2", "W358-LINE-4"} << 2;
        // A file that never reaches a final result is accepted, as is an empty one, with no
        // reports and no machine extracted.
        QTest::newRow("no final result at all") << "no_result.txt" << true << QStringList() << 0;
        QTest::newRow("empty file") << "empty.txt" << true << QStringList() << 0;
    }
    void cutting()
    {
        QFETCH(QString, file);
        QFETCH(bool, accepted);
        QFETCH(QStringList, machines);
        QFETCH(int, machineLines);
        ReportLogCollector::clear();
        CReportFileProc proc;
        // Uses the helper's default path.
        QCOMPARE(parse(proc, CReportFileProc::decodeReportText(fixture(file))), accepted);
        QStringList parsed;
        for (const auto &report : proc.parsedReports())
            parsed << report.fields.value(QStringLiteral("MACHINE")).toString();
        QCOMPARE(parsed, machines);
        // A report after the failing one is never read.
        QCOMPARE(ReportLogCollector::countContaining(QStringLiteral("EXTRACTED MACHINE")), machineLines);
    }

    // A run that stopped part way (no final result) ends where the next report's header
    // begins: it is left out alone, logged as a report without a final result, and every
    // other report is read with its own fields. A row names each report of the file by its
    // serial number, with "/" and the last line that was written of a stopped one.
    void stoppedReports_data()
    {
        // Each run is "serial" or "serial/start of the last written line"; parsed lists the
        // serials expected in parsedReports, in order.
        QTest::addColumn<QStringList>("runs");
        QTest::addColumn<QStringList>("parsed");
        // Matched against the start of a line, so a run cut here ends on its first phase line.
        const QString firstPhase = QStringLiteral("1 - Initialization");
        QTest::newRow("second stopped after its first phase")
            << QStringList{"2403000121", "2403000122/" + firstPhase, "2403000123"}
            << QStringList{"2403000121", "2403000123"};
        QTest::newRow("second stopped in its visual checks")
            << QStringList{"2403000121", "2403000122/- TOLF", "2403000123"} << QStringList{"2403000121", "2403000123"};
        QTest::newRow("second stopped after its header")
            << QStringList{"2403000121", "2403000122/Name of operator", "2403000123"}
            << QStringList{"2403000121", "2403000123"};
        QTest::newRow("second stopped at its phase title")
            << QStringList{"2403000121", "2403000122/STEPS", "2403000123"} << QStringList{"2403000121", "2403000123"};
        QTest::newRow("first stopped") << QStringList{"2403000121/" + firstPhase, "2403000122", "2403000123"}
                                       << QStringList{"2403000122", "2403000123"};
        // Two stopped runs back to back: each must end at the next header, the second one inside
        // its visual checks.
        QTest::newRow("two stopped in a row")
            << QStringList{"2403000121", "2403000122/" + firstPhase, "2403000124/- LED", "2403000123"}
            << QStringList{"2403000121", "2403000123"};
        // A leading "-" or blank is stripped from the serial and only changes how that run's
        // header is written.
        QTest::newRow("next header without its row of stars")
            << QStringList{"2403000121", "2403000122/" + firstPhase, "-2403000123"}
            << QStringList{"2403000121", "2403000123"};
        QTest::newRow("next header indented")
            << QStringList{"2403000121", "2403000122/" + firstPhase, " 2403000123"}
            << QStringList{"2403000121", "2403000123"};
    }
    void stoppedReports()
    {
        QFETCH(QStringList, runs);
        QFETCH(QStringList, parsed);
        // Each run is the example report with its own serial number and operator; "-" drops
        // its row of stars, a blank indents its header line.
        const QStringList lines = exampleText().split(QLatin1Char('\n'));
        QString text;
        int stopped = 0;
        for (const QString &run : runs) {
            // e.g. "-2403000123" and " 2403000123" both give 2403000123.
            const QString serial = run.section(QLatin1Char('/'), 0, 0).remove(QLatin1Char('-')).trimmed();
            // e.g. "2403000122/1 - Initialization" gives "1 - Initialization"; with no slash the
            // result is empty, and the run is written whole.
            const QString lastLine = run.section(QLatin1Char('/'), 1);
            // Copies the example only up to its first empty line, so runs follow each other with
            // no blank line between.
            for (int i = 0; i < lines.size() && !lines.at(i).isEmpty(); ++i) {
                QString line = lines.at(i);
                // The first line (index 0) is the row of stars; dropping it leaves the header as
                // the run's first line.
                if (i == 0 && run.startsWith(QLatin1Char('-')))
                    continue;
                // Index 1 is the header line, which gets two leading blanks.
                if (i == 1 && run.startsWith(QLatin1Char(' ')))
                    line.prepend(QLatin1String("  "));
                line.replace(QStringLiteral("2403000123"), serial);
                // A distinct operator per run lets the check below see that no value leaks in from
                // a neighbouring run.
                line.replace(QStringLiteral("Anna Rossi"), QStringLiteral("Operator ") + serial);
                text += line + QLatin1Char('\n');
                // The matching line is still written, then the run stops, so a stopped run ends
                // with that line.
                if (!lastLine.isEmpty() && line.startsWith(lastLine))
                    break;
            }
            // Counts the runs cut short; each must log exactly one missing-result error.
            stopped += lastLine.isEmpty() ? 0 : 1;
        }

        ReportLogCollector::clear();
        CReportFileProc proc;
        QVERIFY(parse(proc, text, QStringLiteral("/r/s.txt")));
        QStringList serials;
        for (const auto &report : proc.parsedReports()) {
            const QString serial = report.fields.value(QStringLiteral("SERIAL")).toString();
            serials << serial;
            Fields own = exampleFields();
            own.insert(QStringLiteral("SERIAL"), serial);
            own.insert(QStringLiteral("OPERATOR"), QStringLiteral("Operator ") + serial);
            // Every kept report must equal the example apart from its own serial and operator,
            // tests included, so a stopped run's partial checks or phases never join the next
            // report.
            QCOMPARE(report.fields, own);
            QCOMPARE(report.tests, exampleTests());
        }
        QCOMPARE(serials, parsed);
        // count on the message list matches whole lines only, so the path must be exactly the one
        // parsed.
        QCOMPARE(ReportLogCollector::messages().count(
                     QStringLiteral("[CReportFileProc] (processReport) ERROR: missing result on a report of \"/r/s.txt\"")),
                 stopped);
        // A stopped run is not read as a report.
        QCOMPARE(ReportLogCollector::countContaining(QStringLiteral("EXTRACTED MACHINE")), parsed.size());
    }

    // The phase section starts at a line that begins with "STEPS" or "FASI"; a value that
    // holds those letters before it starts nothing. Each row edits the example report and
    // names the field or the test result that the edit gives.
    void phaseSectionStart_data()
    {
        // Pairs of from/to replacements, applied in order.
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        const QString none;
        QTest::newRow("operator MARCO FASINO") << QStringList{"Anna Rossi", "MARCO FASINO"} << "OPERATOR"
                                               << "MARCO FASINO";
        QTest::newRow("operator holding STEPS") << QStringList{"Anna Rossi", "Anna STEPSON"} << "OPERATOR"
                                                << "Anna STEPSON";
        // With FASI as the title, STEPS inside the operator's value must not open the phase
        // section early.
        QTest::newRow("FASI title, operator holding STEPS")
            << QStringList{"STEPS\n", "FASI\n", "Anna Rossi", "Anna STEPSON"} << "OPERATOR" << "Anna STEPSON";
        QTest::newRow("machine holding STEPS") << QStringList{"W358-LINE-2", "W358-STEPS-2"} << "MACHINE"
                                               << "W358-STEPS-2";
        QTest::newRow("part number holding FASI") << QStringList{"Part number: 0501234", "Part number: FASI-0501234"}
                                                  << "PARTNUM" << "FASI-0501234";
        QTest::newRow("serial number holding STEPS") << QStringList{"Serial number: 2403000123", "Serial number: STEPS 7"}
                                                     << "SERIAL" << "STEPS 7";
        QTest::newRow("version holding FASI") << QStringList{"version: 3.2.1", "version: FASI 3.2.1"} << "W358VER"
                                              << "FASI 3.2.1";
        // No key: the date line only gains trailing text, which the dates test shows is ignored,
        // so every field stays as in the example.
        QTest::newRow("date line holding STEPS") << QStringList{"1:05:09 PM", "1:05:09 PM STEPS"} << none << none;
        // The key is not a field, so the expected edit goes to that visual check's test entry.
        QTest::newRow("visual result holding STEPS")
            << QStringList{"(LQ-7250): OK", "(LQ-7250): OK - STEPS 1-3"} << "LED board is working (LQ-7250)"
            << "OK - STEPS 1-3";
        // An indented STEPS title still opens the section, while an operator value beginning with
        // FASI does not.
        QTest::newRow("title indented") << QStringList{"STEPS\n", "  STEPS\n", "Anna Rossi", "FASINO"} << "OPERATOR"
                                        << "FASINO";
    }
    void phaseSectionStart()
    {
        QFETCH(QStringList, edits);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QString text = exampleText();
        // Steps over pairs; an odd last element would be ignored.
        for (int i = 0; i + 1 < edits.size(); i += 2) {
            QVERIFY2(text.contains(edits.at(i)), qPrintable(edits.at(i)));
            text.replace(edits.at(i), edits.at(i + 1));
        }
        Fields fields = exampleFields();
        Tests tests = exampleTests();
        // A key that names a field replaces its value; any other non-empty key replaces or adds a
        // test entry; an empty key leaves both maps as in the example.
        if (fields.contains(key))
            fields.insert(key, value);
        else if (!key.isEmpty())
            tests.insert(key, value);

        CReportFileProc proc;
        QVERIFY(parse(proc, text));
        QCOMPARE(proc.parsedReports().size(), 1);
        QCOMPARE(asLines(proc.parsedReports().first().fields), asLines(fields));
        QCOMPARE(proc.parsedReports().first().tests, tests);
    }

    // Files without reports need no database: processFile only logs the closing line.
    void processedWithoutReports_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty file") << fixturePath(QStringLiteral("empty.txt"));
        QTest::newRow("no final result") << fixturePath(QStringLiteral("no_result.txt"));
        QTest::newRow("missing file") << fixturePath(QStringLiteral("does_not_exist.txt"));
    }
    void processedWithoutReports()
    {
        QFETCH(QString, path);
        ReportLogCollector::clear();
        CReportFileProc proc;
        proc.setPath(path);
        // processFile returns true for all three paths, the missing file included, and logs zero
        // reports of that path.
        QVERIFY(proc.processFile(1));
        QVERIFY(ReportLogCollector::messages().contains(
            QStringLiteral("[CReportFileProc] (processFile) Processed 0 REPORTS of \"%1\"").arg(path)));
    }

    void pathNotSet()
    {
        ReportLogCollector::clear();
        CReportFileProc proc;
        QVERIFY(!proc.processFile(1));
        // Without setPath, processFile returns false and logs this single line and nothing else.
        QCOMPARE(ReportLogCollector::messages(), QStringList{"[CReportFileProc] (processFile) ERROR: path is not set!"});
    }

    void duplicatePhaseCode()
    {
        CReportFileProc proc;
        QVERIFY(parse(proc, CReportFileProc::decodeReportText(fixture(QStringLiteral("duplicate_phase.txt")))));
        QCOMPARE(proc.parsedReports().size(), 1);
        const Tests tests = proc.parsedReports().first().tests;
        // The tests map keeps one value per phase code: code 5 must hold "PASS (retry)", with five
        // entries in all.
        QCOMPARE(tests.value(QStringLiteral("5")), QStringLiteral("PASS (retry)"));
        QCOMPARE(tests.value(QStringLiteral("6")), QStringLiteral("PASS"));
        QCOMPARE(tests.size(), 5);
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("codec");
        QTest::newRow("UTF-8 with BOM") << QByteArray("UTF-8");
        QTest::newRow("UTF-16LE with BOM") << QByteArray("UTF-16LE");
        QTest::newRow("UTF-16BE with BOM") << QByteArray("UTF-16BE");
        QTest::newRow("UTF-32LE with BOM") << QByteArray("UTF-32LE");
        QTest::newRow("UTF-32BE with BOM") << QByteArray("UTF-32BE");
    }
    void encodings()
    {
        QFETCH(QByteArray, codec);
        QTextCodec *textCodec = QTextCodec::codecForName(codec);
        QVERIFY(textCodec);
        // Latin-1 turns each byte into one character, so the fixture becomes text without being
        // read as any Unicode form.
        const QString local = QString::fromLatin1(fixture(QStringLiteral("example.txt")));
        // The prepended U+FEFF is written by each codec as its byte order mark.
        const QByteArray bytes = textCodec->fromUnicode(QStringLiteral("\uFEFF") + local);
        // Guards that the codec really encoded something: even UTF-8 adds three bytes for the
        // mark.
        QVERIFY(bytes.size() > local.size());

        const QString decoded = CReportFileProc::decodeReportText(bytes);
        // Every encoding with its mark must decode to the same text the plain fixture gives, with
        // the mark gone.
        QCOMPARE(decoded, exampleText());
        CReportFileProc proc;
        QVERIFY(parse(proc, decoded));
        QCOMPARE(proc.parsedReports().size(), 1);
        QCOMPARE(proc.parsedReports().first().fields, exampleFields());
        QCOMPARE(proc.parsedReports().first().tests, exampleTests());
    }

    // UTF-16 whose code units do not all pair up (a surrogate alone, as a simulator that cuts
    // a text by code units writes it): the reports are read, an unpaired unit reads as the
    // replacement character. Each row puts the units into the operator's name of a file in
    // both byte orders.
    void unpairedSurrogates_data()
    {
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("read");
        // In these literals \x gives one UTF-16 code unit, so 0xD83D is a high surrogate and
        // 0xDE00 a low one.
        QTest::newRow("high alone") << QStringLiteral("Anna \xD83D Rossi") << QStringLiteral("Anna \uFFFD Rossi");
        QTest::newRow("low alone") << QStringLiteral("Anna \xDE00 Rossi") << QStringLiteral("Anna \uFFFD Rossi");
        QTest::newRow("high at the end of the name") << QStringLiteral("Anna Rossi\xD83D")
                                                     << QStringLiteral("Anna Rossi\uFFFD");
        // Worked example: A, high, high, high, low. The first two highs have no low after them and
        // become U+FFFD; the third pairs with the low and is kept.
        QTest::newRow("two highs, then a pair") << QStringLiteral("A\xD83D\xD83D\xD83D\xDE00")
                                                << QStringLiteral("A\uFFFD\uFFFD\xD83D\xDE00");
        QTest::newRow("a pair alone is kept") << QStringLiteral("Anna \xD83D\xDE00") << QStringLiteral("Anna \xD83D\xDE00");
    }
    void unpairedSurrogates()
    {
        QFETCH(QString, units);
        QFETCH(QString, read);
        QString text = QString::fromLatin1(fixture(QStringLiteral("example.txt")));
        text.replace(QStringLiteral("Anna Rossi"), units);
        Fields fields = exampleFields();
        fields.insert(QStringLiteral("OPERATOR"), read);
        // The same fields and tests are required for both byte orders.
        for (const char *codec : {"UTF-16LE", "UTF-16BE"}) {
            const QByteArray bytes = QTextCodec::codecForName(codec)->fromUnicode(QStringLiteral("\uFEFF") + text);
            CReportFileProc proc;
            QVERIFY2(parse(proc, CReportFileProc::decodeReportText(bytes)), codec);
            QCOMPARE(proc.parsedReports().size(), 1);
            QCOMPARE(proc.parsedReports().first().fields, fields);
            QCOMPARE(proc.parsedReports().first().tests, exampleTests());
        }
    }
};

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication and no GUI; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCReportParser)
#include "tst_creportparser.moc"
