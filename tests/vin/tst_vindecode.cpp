/*
 * Tests VinDecode without a page. Results are either fed in by name through decodeDataReceived or
 * fetched over HTTPS from a VinTestServer, then read back from the data model and from the source
 * of the warnings model. One server serves the whole run and is started in initTestCase once its
 * certificate is trusted. Before each case, init clears the settings and the server's request log,
 * so every front end starts with empty persisted inputs and request counts start at zero. Signal
 * order is checked through Recorder, and exports through temporary folders, special files, a
 * filled file system and the program's own database.
 */
#include "core/fileattributes.h"
#include "core/fullfolder.h"
#include "core/messagecollector.h"
#include "core/pathspelling.h"
#include "core/specialfiles.h"
#include "globalutility.h"
#include "vindecode.h"
#include "vinloopback.h"
#include "vintestserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// The front end: its persisted inputs, turning a results array into rows and warnings, the
// CSV text and file, and whole decodings through a real HTTPS exchange with a local server.
using Pairs = QList<QPair<QString, QString>>;

class TestVinDecode : public QObject
{
    Q_OBJECT

private:
    // The front end's signals in order of arrival, as short texts.
    struct Recorder {
        // Filled by the lambdas below in the order the signals arrive. The texts are "started",
        // "ended", "success" and "error N".
        QStringList events;

        explicit Recorder(VinDecode *decode)
        {
            // With no receiver object given, each lambda runs directly when the signal is emitted,
            // in the emitting thread.
            connect(decode, &VinDecode::requestStarted, [this]() { events << QStringLiteral("started"); });
            connect(decode, &VinDecode::requestEnded, [this]() { events << QStringLiteral("ended"); });
            connect(decode, &VinDecode::decodeSuccess, [this]() { events << QStringLiteral("success"); });
            connect(decode, &VinDecode::decodeError, [this](int error) { events << QStringLiteral("error %1").arg(error); });
        }

        // Waits up to 10 s for as many events as expected, then 100 ms more, so a late extra
        // signal would still be caught and make the lists differ. A timeout returns false.
        bool settles(const QStringList &expected) const
        {
            if (!QTest::qWaitFor([&]() { return events.size() >= expected.size(); }, 10000))
                return false;
            QTest::qWait(100);
            return events == expected;
        }
    };

    // The result rows as "variable=value" texts and the warnings as "code|type|message".
    static QStringList rows(const QAbstractItemModel *model)
    {
        QStringList texts;
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->data(model->index(row, 0), 0).toString() + QLatin1Char('=')
                    + model->data(model->index(row, 1), 0).toString();
        return texts;
    }
    // Reads columns 0 to 2 of each row in the display role.
    static QStringList warnings(const QAbstractItemModel *model)
    {
        QStringList texts;
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->data(model->index(row, 0), 0).toString() + QLatin1Char('|')
                    + model->data(model->index(row, 1), 0).toString() + QLatin1Char('|')
                    + model->data(model->index(row, 2), 0).toString();
        return texts;
    }
    // warningsModel() is a proxy. Its source holds the warnings before the proxy acts on them and
    // carries the infoCount, warningCount and errorCount properties read later.
    static QAbstractItemModel *warningsSource(VinDecode &decode) { return decode.warningsModel()->sourceModel(); }

    static void receive(VinDecode &decode, const QByteArray &json)
    {
        // The bytes must hold a JSON array. An object or broken JSON gives an empty array here.
        const QJsonArray data = QJsonDocument::fromJson(json).array();
        // Both objects live in this thread, so the default connection makes a direct call: the
        // models are updated when receive returns, with no network involved.
        QVERIFY(QMetaObject::invokeMethod(&decode, "decodeDataReceived", Q_ARG(QJsonArray, data)));
    }

    // A result of the given "Variable"/"Value" pairs, behind four leading elements whose
    // element 4 carries no remark.
    static QByteArray resultWith(const Pairs &pairs)
    {
        QJsonArray data;
        // Element 0 has a name but no value, so it yields no row. Elements 1 to 3 are skipped.
        // Element 4 has no value and gives the single warning 0|Info|, which the failure cases
        // expect to survive.
        for (int i = 0; i < 5; ++i)
            data << QJsonObject{{QStringLiteral("Variable"), QStringLiteral("skipped")}};
        for (const auto &pair : pairs)
            data << QJsonObject{{QStringLiteral("Variable"), pair.first}, {QStringLiteral("Value"), pair.second}};
        return QJsonDocument(data).toJson();
    }

    // QSettings() with no arguments uses the names set in initTestCase, so it reads the same store
    // the front end writes.
    static QString settingsValue(const QString &key)
    {
        QSettings settings;
        return settings.value(QStringLiteral("VinDecode/") + key).toString();
    }

    // Shared by all cases. Its replies are changed per case through setReply, setReplyFixture or
    // queueHeldReply.
    VinTestServer m_server;

private Q_SLOTS:
    void initTestCase()
    {
        // These names must be set before any QSettings is built, since they choose where the
        // default settings live.
        QCoreApplication::setOrganizationName(QStringLiteral("PELKO GmbH"));
        QCoreApplication::setApplicationName(QStringLiteral("PELKO Tools"));
        // The certificate is trusted before the server starts, so the client accepts its HTTPS
        // answers.
        QVERIFY(VinTestServer::trustTestCertificate());
        QVERIFY(m_server.start());
    }

    void init()
    {
        // With every key removed, each front end starts with empty persisted properties, as
        // persistedProperties expects on construction.
        QSettings().clear();
        m_server.clearRequests();
    }

    void vinExpression_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Lower-case letters match although the expression is case-sensitive, so the expression
        // itself admits them. '*' and '!' are accepted too.
        QTest::newRow("17 characters") << QStringLiteral("5UXWX7C5*BA000000") << true;
        QTest::newRow("lower case and wildcards") << QStringLiteral("wdb!!!!!!!**12345") << true;
        // Blanks before and after are allowed around the 17 characters, but not between them.
        QTest::newRow("blanks around") << QStringLiteral("  WDB1240221A123456\t") << true;
        QTest::newRow("16 characters") << QStringLiteral("WDB1240221A12345") << false;
        QTest::newRow("18 characters") << QStringLiteral("WDB1240221A1234567") << false;
        QTest::newRow("blank inside") << QStringLiteral("WDB12402 1A123456") << false;
        QTest::newRow("dash") << QStringLiteral("WDB1240221A-23456") << false;
    }
    void vinExpression()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        VinDecode decode;
        QRegExp expression = decode.property("regexExpr").toRegExp();
        QCOMPARE(expression.caseSensitivity(), Qt::CaseSensitive);
        QCOMPARE(expression.exactMatch(text), valid);
    }

    void persistedProperties_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("stored");
        QTest::newRow("vin, trimmed") << QByteArray("vin") << QStringLiteral("vin") << QStringLiteral("  WDB1240221A123456 ")
                                      << QStringLiteral("WDB1240221A123456");
        // Keys differ from the property names: modelYear is stored as modelyear, and
        // lastUsedCsvExpFolder as lastusedexpcsvfolder. Only vin is trimmed; the others keep their
        // blanks.
        QTest::newRow("model year") << QByteArray("modelYear") << QStringLiteral("modelyear") << QStringLiteral(" 2011")
                                    << QStringLiteral(" 2011");
        QTest::newRow("csv folder") << QByteArray("lastUsedCsvExpFolder") << QStringLiteral("lastusedexpcsvfolder")
                                    << QStringLiteral("tmp/out.csv") << QStringLiteral("tmp/out.csv");
        QTest::newRow("filter") << QByteArray("lastUsedFilter") << QStringLiteral("lastusedfilter") << QStringLiteral("Make ")
                                << QStringLiteral("Make ");
    }
    void persistedProperties()
    {
        QFETCH(QByteArray, property);
        QFETCH(QString, key);
        QFETCH(QString, input);
        QFETCH(QString, stored);
        {
            VinDecode decode;
            // Nothing is stored yet, since init cleared the settings.
            QCOMPARE(decode.property(property).toString(), QString());
            const QMetaProperty meta = decode.metaObject()->property(decode.metaObject()->indexOfProperty(property));
            // The notify signal is looked up from the property itself, so one spy serves all four
            // properties.
            QSignalSpy changed(&decode, meta.notifySignal());
            QVERIFY(decode.setProperty(property, input));
            QCOMPARE(decode.property(property).toString(), stored);
            QCOMPARE(settingsValue(key), stored);
            QCOMPARE(changed.count(), 1);

            // The same text again changes and writes nothing.
            QSettings().remove(QStringLiteral("VinDecode/") + key);
            // stored is passed, which equals the current value even for vin, since that is already
            // trimmed.
            QVERIFY(decode.setProperty(property, stored));
            QCOMPARE(changed.count(), 1);
            QVERIFY(!QSettings().contains(QStringLiteral("VinDecode/") + key));
        }
        // A new front end starts with what is stored, as it is stored (not trimmed).
        QSettings().setValue(QStringLiteral("VinDecode/") + key, QStringLiteral(" kept "));
        // The constructor takes the stored text as is. Only the setter trims, so " kept " keeps
        // its blanks even for vin.
        VinDecode decode;
        QCOMPARE(decode.property(property).toString(), QStringLiteral(" kept "));
    }

    void decodeDataReceived_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("expectedRows");
        QTest::addColumn<QStringList>("expectedWarnings");
        // Index 0 becomes a row and index 1 is skipped even here. With no index 4 there is no
        // warning at all.
        QTest::newRow("fewer than five elements")
            << QByteArray(R"([{"Variable":"Suggested VIN","Value":"WDB*"},{"Variable":"Error Code","Value":"0"}])")
            << QStringList{QStringLiteral("Suggested VIN=WDB*")} << QStringList();
        // Element 4's value is split at ';' into one warning per part. "Trim" has an empty value
        // and gives no row.
        QTest::newRow("indexes 1 to 3 skipped, 4 split")
            << QByteArray(R"([{}, {"Variable":"a","Value":"1"}, {"Variable":"b","Value":"2"}, {"Variable":"c","Value":"3"},
                             {"Variable":"Error Text","Value":"1 - Check Digit is wrong; 14 - Unable to decode"},
                             {"Variable":"Make","Value":"BMW"}, {"Variable":"Trim","Value":""}, {"Variable":"Doors","Value":"4"}])")
            << QStringList{QStringLiteral("Make=BMW"), QStringLiteral("Doors=4")}
            << QStringList{QStringLiteral("1|Error|Check Digit is wrong"), QStringLiteral("14|Warning|Unable to decode")};
        // The message ends at the next dash, so "5 - Model year - out of range" gives code 5 and
        // message "Model year".
        QTest::newRow("message cut at its own dash")
            << QByteArray(R"([{},{},{},{}, {"Value":"5 - Model year - out of range"}])") << QStringList()
            << QStringList{QStringLiteral("5|Error|Model year")};
        // An element 4 with an empty or missing value still gives one warning: code 0, type Info,
        // no message.
        QTest::newRow("empty warning text") << QByteArray(R"([{},{},{},{}, {"Value":""}])") << QStringList()
                                            << QStringList{QStringLiteral("0|Info|")};
        QTest::newRow("missing warning text") << QByteArray(R"([{},{},{},{}, {"Variable":"Error Text"}])") << QStringList()
                                              << QStringList{QStringLiteral("0|Info|")};
        // The empty part after the last ';' becomes a 0|Info| warning of its own.
        QTest::newRow("trailing semicolon")
            << QByteArray(R"([{},{},{},{}, {"Value":"0 - VIN decoded clean;"}])") << QStringList()
            << QStringList{QStringLiteral("0|Info|VIN decoded clean"), QStringLiteral("0|Info|")};
        // A part with no dash is trimmed and becomes the message, with code 0. The code x1 is no
        // number and gets the type Not Defined.
        QTest::newRow("part without dash")
            << QByteArray(R"([{},{},{},{}, {"Value":"  Manual check advised  ; x1 - letters"}])") << QStringList()
            << QStringList{QStringLiteral("0|Info|Manual check advised"), QStringLiteral("x1|Not Defined|letters")};
        // A number value at index 0 yields no row. Non-object and null-valued elements give
        // nothing. A string at index 4 gives 0|Info|. A number as variable name becomes an empty
        // name.
        QTest::newRow("values that are no texts")
            << QByteArray(R"([{"Variable":"Count","Value":5}, {},{},{}, "not an object", {"Variable":"Gone","Value":null},
                             7, {"Variable":3,"Value":"no name"}])")
            << QStringList{QStringLiteral("=no name")} << QStringList{QStringLiteral("0|Info|")};
        // An empty array still counts as a result: success is emitted and both models reset to
        // empty.
        QTest::newRow("empty array") << QByteArray("[]") << QStringList() << QStringList();
    }
    void decodeDataReceived()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, expectedRows);
        QFETCH(QStringList, expectedWarnings);
        VinDecode decode;
        // Rows of an earlier result are replaced.
        receive(decode, R"([{"Variable":"Old","Value":"row"},{},{},{},{"Value":"9 - old"}])");
        // The spies are made after the earlier result, so they count only what the second one
        // causes: one success and one reset per model.
        QSignalSpy success(&decode, &VinDecode::decodeSuccess);
        QSignalSpy dataReset(decode.dataModel(), &QAbstractItemModel::modelReset);
        QSignalSpy warningsReset(warningsSource(decode), &QAbstractItemModel::modelReset);
        receive(decode, json);
        QCOMPARE(success.count(), 1);
        QCOMPARE(dataReset.count(), 1);
        QCOMPARE(warningsReset.count(), 1);
        QCOMPARE(rows(decode.dataModel()), expectedRows);
        QCOMPARE(warnings(warningsSource(decode)), expectedWarnings);
    }

    void identifiersOfARow()
    {
        VinDecode decode;
        // A single element: index 0 gives the row, and there is no index 4, so there is no
        // warning.
        receive(decode, R"([{"Variable":"Make","Value":"BMW","VariableId":26,"ValueId":"452"}])");
        const QAbstractItemModel *model = decode.dataModel();
        // VariableId is a JSON number here and reads back empty. ValueId is a string and is kept.
        QCOMPARE(model->data(model->index(0, 0), 3).toString(), QString());
        QCOMPARE(model->data(model->index(0, 0), 4).toString(), QStringLiteral("452"));
    }

    void decodeThroughServer()
    {
        m_server.setReplyFixture(200, QStringLiteral("decode_reply.json"));
        VinDecode decode(nullptr, m_server.baseUrl());
        QVERIFY(makeLoopbackAccessibleBelow(&decode));
        Recorder recorder(&decode);
        // decode is a signal of the front end. Emitting it starts the request, and Recorder checks
        // that started, ended and success arrive in that order.
        emit decode.decode(QStringLiteral("5UXWX7C5*BA000000"), QStringLiteral("2011"));
        QVERIFY2(recorder.settles({QStringLiteral("started"), QStringLiteral("ended"), QStringLiteral("success")}),
                 qPrintable(recorder.events.join(QStringLiteral(", "))));
        // The server sees the VIN, '*' included, in the path, and the model year as the modelyear
        // query item.
        QCOMPARE(m_server.requestedPaths(),
                 QStringList{QStringLiteral("/api/vehicles/decodevin/5UXWX7C5*BA000000?format=json&modelyear=2011")});

        const QStringList shown = rows(decode.dataModel());
        QCOMPARE(shown.size(), 49);
        QCOMPARE(shown.first(), QStringLiteral("Vehicle Descriptor=5UXWX7C5*BA"));
        QVERIFY(shown.contains(QStringLiteral("Gross Vehicle Weight Rating From=Class 2E: 6,001 - 7,000 lb (2,722 - 3,175 kg)")));
        // Empty values give no row, so the fixture's empty Trim does not show.
        QVERIFY(!shown.contains(QStringLiteral("Trim=")));
        // The four parts of the fixture's element 4 in their order, each typed by its code.
        QCOMPARE(warnings(warningsSource(decode)),
                 (QStringList{QStringLiteral("1|Error|Check Digit (9th position) does not calculate properly"),
                              QStringLiteral("14|Warning|Unable to provide information for all the characters in the VIN, "
                                             "based on the Model Year"),
                              QStringLiteral("400|Warning|Invalid Characters Present"),
                              QStringLiteral("0|Info|VIN decoded clean. Check Digit (9th position) is correct")}));
        const QObject *counters = warningsSource(decode);
        // The counters count types in the unfiltered source: the one Info, two Warnings and one
        // Error listed above.
        QCOMPARE(counters->property("infoCount").toInt(), 1);
        QCOMPARE(counters->property("warningCount").toInt(), 2);
        QCOMPARE(counters->property("errorCount").toInt(), 1);
    }

    void failuresKeepTheLastResult_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QStringList>("expected");
        const QString started = QStringLiteral("started");
        // A 404 gives error 1, then error 0, and no ended. An empty object with status 200 gives
        // only error 0.
        QTest::newRow("404 with JSON body") << 404 << QByteArray(R"({"Message":"Not found","Results":[]})") << 0 << false
                                            << QStringList{started, QStringLiteral("error 1"), QStringLiteral("error 0")};
        QTest::newRow("empty object") << 200 << QByteArray("{}") << 0 << false
                                      << QStringList{started, QStringLiteral("error 0")};
        // A 5 s delay keeps the request open long enough for stopDecode to reach it.
        QTest::newRow("stopped") << 200 << VinTestServer::fixture(QStringLiteral("decode_reply.json")) << 5000 << true
                                 << QStringList{started, QStringLiteral("error 1"), QStringLiteral("error 0")};
    }
    void failuresKeepTheLastResult()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(bool, stop);
        QFETCH(QStringList, expected);
        VinDecode decode(nullptr, m_server.baseUrl());
        QVERIFY(makeLoopbackAccessibleBelow(&decode));
        // The earlier result is one row plus the 0|Info| warning of resultWith. Every failure
        // below must leave both as they are.
        receive(decode, resultWith({{QStringLiteral("Make"), QStringLiteral("BMW")}}));
        m_server.setReply(status, body, delayMs);
        Recorder recorder(&decode);
        emit decode.decode(QStringLiteral("5UXWX7C5*BA000000"), QString());
        if (stop) {
            // Waiting until the server has the request makes the stop hit a request in flight.
            QTRY_COMPARE(m_server.requestCount(), 1);
            emit decode.stopDecode();
        }
        QVERIFY2(recorder.settles(expected), qPrintable(recorder.events.join(QStringLiteral(", "))));
        QCOMPARE(rows(decode.dataModel()), QStringList{QStringLiteral("Make=BMW")});
        QCOMPARE(warnings(warningsSource(decode)), QStringList{QStringLiteral("0|Info|")});
    }

    void destroyedDuringRequest()
    {
        // The 300 ms delay holds the answer back until after the delete; the 500 ms wait below
        // outlasts it.
        m_server.setReplyFixture(200, QStringLiteral("decode_reply.json"), 300);
        auto *decode = new VinDecode(nullptr, m_server.baseUrl());
        QVERIFY(makeLoopbackAccessibleBelow(decode));
        Recorder recorder(decode);
        emit decode->decode(QStringLiteral("5UXWX7C5*BA000000"), QString());
        QTRY_COMPARE(m_server.requestCount(), 1);
        // Deleted while its reply is open: afterwards, no ended, success or error may reach the
        // recorder.
        delete decode;
        // The server's late answer finds no client; nothing is delivered.
        QTest::qWait(500);
        QCOMPARE(recorder.events, QStringList{QStringLiteral("started")});
    }

    void networkNotAccessible()
    {
        VinDecode decode(nullptr, m_server.baseUrl());
        // The manager is found among the front end's children, so decode must own it.
        auto *manager = decode.findChild<QNetworkAccessManager *>();
        QVERIFY(manager);
// setNetworkAccessible is deprecated in Qt 5.15, so its deprecation warning is silenced around the
// call.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
        manager->setNetworkAccessible(QNetworkAccessManager::NotAccessible);
QT_WARNING_POP
        Recorder recorder(&decode);
        emit decode.decode(QStringLiteral("5UXWX7C5*BA000000"), QString());
        // Compared at once, with no waiting: error 2 arrives during the emit, and started is never
        // emitted.
        QCOMPARE(recorder.events, QStringList{QStringLiteral("error 2")});
        QTest::qWait(100);
        // After a short wait the server has still seen no request.
        QCOMPARE(m_server.requestCount(), 0);
    }

    // A request for another VIN while the first one runs: the models, the signals, the CSV
    // text and the CSV file hold the second VIN's result, also once the first one's late
    // answer (held by the server until then) has come in.
    void secondRequestWins_data()
    {
        QTest::addColumn<int>("firstStatus");
        QTest::addColumn<QByteArray>("firstBody");
        QTest::newRow("late success") << 200
                                      << QByteArray(R"({"Results":[{"Variable":"Make","Value":"AUDI"},{},{},{},
                                                    {"Value":"1 - Check Digit wrong; 4 - VIN corrected"},
                                                    {"Variable":"Model","Value":"A4"}]})");
        QTest::newRow("late failure") << 500 << QByteArray(R"({"Message":"Failure"})");
    }
    void secondRequestWins()
    {
        QFETCH(int, firstStatus);
        QFETCH(QByteArray, firstBody);
        // The held reply goes to the first request. setReply answers every request after it at
        // once.
        m_server.queueHeldReply(firstStatus, firstBody);
        m_server.setReply(200, R"({"Results":[{"Variable":"Make","Value":"BMW"},{},{},{},{"Value":"0 - VIN decoded clean"},
                                  {"Variable":"Model","Value":"X5"}]})");
        VinDecode decode(nullptr, m_server.baseUrl());
        QVERIFY(makeLoopbackAccessibleBelow(&decode));
        Recorder recorder(&decode);
        emit decode.decode(QStringLiteral("WAUZZZ8K9BA000001"), QString());
        // Waiting for the held reply makes sure the first request reached the server before the
        // second is sent.
        QTRY_COMPARE(m_server.heldReplyCount(), 1);
        emit decode.decode(QStringLiteral("5UXWX7C5*BA000000"), QString());
        // Two starts but only one ended and one success: the first request produces no signal
        // after the second one starts.
        const QStringList expected{QStringLiteral("started"), QStringLiteral("started"), QStringLiteral("ended"),
                                   QStringLiteral("success")};
        QTRY_COMPARE_WITH_TIMEOUT(recorder.events.size(), expected.size(), 10000);

        m_server.releaseHeldReplies();
        // Once no reply is left, the first answer has come in or has been refused.
        QTRY_VERIFY_WITH_TIMEOUT(decode.findChildren<QNetworkReply *>().isEmpty(), 10000);
        // Rows and warnings are those of X5, although the AUDI answer or failure came in later.
        QCOMPARE(rows(decode.dataModel()), (QStringList{QStringLiteral("Make=BMW"), QStringLiteral("Model=X5")}));
        QCOMPARE(warnings(warningsSource(decode)), QStringList{QStringLiteral("0|Info|VIN decoded clean")});
        QCOMPARE(recorder.events, expected);
        // A header line, then one line per row, each ended by a newline.
        const QString csv = QStringLiteral("Variable name,Value\nMake,BMW\nModel,X5\n");
        QCOMPARE(decode.dataToCsv(), csv);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("vin.csv"));
        // The target is a file URL string. exportToCsv returns true once the file is written.
        QVERIFY(decode.exportToCsv(QUrl::fromLocalFile(path).toString()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        // Read back as local 8-bit text. With these ASCII rows it equals the QString from
        // dataToCsv.
        QCOMPARE(QString::fromLocal8Bit(file.readAll()), csv);
    }

    void dataToCsv_data()
    {
        QTest::addColumn<Pairs>("pairs");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<QString>("expected");
        // resultWith adds the leading elements, so only these pairs become rows, in this order.
        const Pairs plain{{QStringLiteral("Make"), QStringLiteral("BMW")}, {QStringLiteral("Doors"), QStringLiteral("4")}};
        // A sort column of -1 leaves the proxy unsorted, so rows keep the order of the result.
        QTest::newRow("plain fields") << plain << QString() << -1
                                      << QStringLiteral("Variable name,Value\nMake,BMW\nDoors,4\n");
        QTest::newRow("sorted by variable") << plain << QString() << 0
                                            << QStringLiteral("Variable name,Value\nDoors,4\nMake,BMW\n");
        // The CSV follows the proxy: filter and sort decide which rows appear and in what order.
        // The header stays even when no row is left.
        QTest::newRow("filtered") << plain << QStringLiteral("Do") << -1 << QStringLiteral("Variable name,Value\nDoors,4\n");
        QTest::newRow("everything filtered out") << plain << QStringLiteral("none") << -1
                                                 << QStringLiteral("Variable name,Value\n");
        // A field that contains a comma is wrapped in double quotes.
        QTest::newRow("comma quoted")
            << Pairs{{QStringLiteral("Gross Vehicle Weight Rating From"), QStringLiteral("5,001 - 6,000 lb")}} << QString() << -1
            << QStringLiteral("Variable name,Value\nGross Vehicle Weight Rating From,\"5,001 - 6,000 lb\"\n");
        // Inner quotes are doubled and the field is wrapped, so "Premium" package becomes
        // """Premium"" package".
        QTest::newRow("inner quotes doubled")
            << Pairs{{QStringLiteral("Series2"), QStringLiteral("\"Premium\" package")}} << QString() << -1
            << QStringLiteral("Variable name,Value\nSeries2,\"\"\"Premium\"\" package\"\n");
        // Both a line feed and a carriage return cause quoting, and the break stays inside the
        // quoted field.
        QTest::newRow("line breaks quoted")
            << Pairs{{QStringLiteral("Note"), QStringLiteral("line one\nline two")}, {QStringLiteral("Other"), QStringLiteral("a\rb")}}
            << QString() << -1 << QStringLiteral("Variable name,Value\nNote,\"line one\nline two\"\nOther,\"a\rb\"\n");
        // Semicolons, single quotes and blanks at either end need no quoting and are written as
        // they are.
        QTest::newRow("other characters unchanged")
            << Pairs{{QStringLiteral("Plant; City"), QStringLiteral(" 'GREER' ")}} << QString() << -1
            << QStringLiteral("Variable name,Value\nPlant; City, 'GREER' \n");
    }
    void dataToCsv()
    {
        QFETCH(Pairs, pairs);
        QFETCH(QString, filter);
        QFETCH(int, sortColumn);
        QFETCH(QString, expected);
        VinDecode decode;
        receive(decode, resultWith(pairs));
        // dataModel() is the sort proxy, so the filter set here changes what dataToCsv writes.
        decode.dataModel()->setFilterRegExp(filter);
        if (sortColumn >= 0)
            decode.dataModel()->sort(sortColumn, Qt::AscendingOrder);
        QCOMPARE(decode.dataToCsv(), expected);
    }

    void exportToCsv()
    {
        m_server.setReplyFixture(200, QStringLiteral("decode_reply.json"));
        VinDecode decode(nullptr, m_server.baseUrl());
        QVERIFY(makeLoopbackAccessibleBelow(&decode));
        QSignalSpy success(&decode, &VinDecode::decodeSuccess);
        emit decode.decode(QStringLiteral("5UXWX7C5*BA000000"), QString());
        // The wait spins the event loop until the HTTPS answer is parsed, at most 10 s.
        QVERIFY(success.wait(10000));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("vin.csv"));
        {
            // An earlier file of 100000 bytes, far larger than the CSV, shows that the export
            // replaces the content rather than writing over its start.
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write(QByteArray(100000, 'x'));
        }
        QVERIFY(decode.exportToCsv(QUrl::fromLocalFile(path).toString()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString written = QString::fromLocal8Bit(file.readAll());
        // The file holds exactly what "Copy All" puts on the clipboard.
        QCOMPARE(written, decode.dataToCsv());
        QVERIFY(written.startsWith(QStringLiteral("Variable name,Value\nVehicle Descriptor,5UXWX7C5*BA\n")));
        QVERIFY(written.contains(QStringLiteral("\nSeries2,\"Sport Utility, \"\"Premium\"\" package\"\n")));
        // 50 line ends: the header plus the 49 rows of the fixture.
        QCOMPARE(written.count(QLatin1Char('\n')), 50);
        // The export leaves lastUsedCsvExpFolder as it was, empty after init.
        QCOMPARE(decode.lastUsedCsvExpFolder(), QString());
    }

    // A file that does not open: false, and a log line with the URL and the reason; nothing
    // is made. What is no regular file is refused without waiting on it or writing to it: a
    // named pipe (whose open waits for a reader where it has none), a folder, a device.
    void exportFailures_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("kind"); // what vin.csv is
        QTest::addColumn<QString>("reason");
        // %1 is replaced by the temporary folder's path; /dev/null needs none.
        const QString url = QStringLiteral("file://%1/vin.csv");
        const QString pipe = QStringLiteral("Is a named pipe, not a regular file");
        // Without the file scheme the text yields no local path, hence "No file name specified".
        QTest::newRow("plain path, not a file URL")
            << QStringLiteral("%1/vin.csv") << QString() << QStringLiteral("No file name specified");
        QTest::newRow("missing folder") << QStringLiteral("file://%1/missing/vin.csv") << QString()
                                        << QStringLiteral("No such file or directory");
        QTest::newRow("named pipe without reader") << url << QStringLiteral("fifo") << pipe;
        // A reader is present, so opening would not block, yet the pipe is refused all the same.
        QTest::newRow("named pipe with a reader") << url << QStringLiteral("fifo with reader") << pipe;
        QTest::newRow("folder") << url << QStringLiteral("folder") << QStringLiteral("Is a folder, not a regular file");
        QTest::newRow("device") << QStringLiteral("file:///dev/null") << QString()
                                << QStringLiteral("Is a device, not a regular file");
    }
    void exportFailures()
    {
        QFETCH(QString, target);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString name = dir.filePath(QStringLiteral("vin.csv"));
        // Called for every row. With an empty kind the folder stays empty, as the entry check
        // below expects.
        QVERIFY(SpecialFiles::make(kind, name, name));
        // A reader is opened only in the pipe-with-reader case; -1 marks none.
        const int reader = kind == QLatin1String("fifo with reader") ? SpecialFiles::openReader(name) : -1;
        VinDecode decode;
        receive(decode, resultWith({{QStringLiteral("Make"), QStringLiteral("BMW")}}));
        const QString filePath = target.contains(QLatin1String("%1")) ? target.arg(dir.path()) : target;
        MessageCollector log;
        bool exported = true;
        // The export runs inside endsWithoutReader for the file named by name. The check fails,
        // with the message below, if the call waited on the pipe.
        QVERIFY2(SpecialFiles::endsWithoutReader([&] { exported = decode.exportToCsv(filePath); }, name),
                 "the export waited for a reader");
        QVERIFY(!exported);
        // The folder holds only the special file, if one was made: no new or temporary file is
        // left.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 kind.isEmpty() ? QStringList() : QStringList{QStringLiteral("vin.csv")});
        // vin.csv is still no regular file, so the export did not replace the pipe, folder or
        // device entry.
        QVERIFY(!QFileInfo(name).isFile());
        if (reader >= 0) {
            char byte;
            // The reader gets no byte, so nothing was written into the pipe.
            QVERIFY(::read(reader, &byte, 1) <= 0);
            ::close(reader);
        }
        // The logged reason names the kind of entry found, or the system's error text for a path
        // that does not open.
        const QString line =
            QStringLiteral("[VINDECODE] (exportToCsv) Could not open file for writing \"%1\" \"%2\"").arg(filePath, reason);
        QVERIFY2(log.contains(line), qPrintable(log.messages().join(QLatin1Char('\n'))));
    }

    // The program's own database file and its companions are no target, however the path
    // names them: false, a log line with the reason, and nothing written, the database's
    // files byte for byte as they were. The database is a real one in WAL mode, held open.
    void databaseIsNoTarget_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<QString>("companion"); // "" for the database file itself
        // One row for each spelling kind of the database file itself, then companion files in
        // chosen spellings.
        for (const QString &spelling : PathSpelling::kinds())
            QTest::addRow("database, %s", qPrintable(spelling)) << spelling << QString();
        QTest::newRow("-wal, symbolic link") << QStringLiteral("symbolic link") << QStringLiteral("-wal");
        QTest::newRow("-wal, hard link") << QStringLiteral("hard link") << QStringLiteral("-wal");
        QTest::newRow("-shm, through ..") << QStringLiteral("through ..") << QStringLiteral("-shm");
        // WAL mode keeps no -journal file, so this spelling names a companion that does not exist.
        QTest::newRow("-journal not there, symbolic link") << QStringLiteral("symbolic link") << QStringLiteral("-journal");
    }
    void databaseIsNoTarget()
    {
        QFETCH(QString, spelling);
        QFETCH(QString, companion);
        const QString database = GlobalUtility::databasePath();
        QVERIFY(QDir().mkpath(GlobalUtility::appDataPath()));
        {
            // The connection named held stays registered and open after this block. Only the db
            // and query handles go out of scope.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("held"));
            db.setDatabaseName(database);
            QVERIFY(db.open());
            QSqlQuery query(db);
            // WAL mode makes the -wal and -shm companions exist while the connection is open.
            QVERIFY(query.exec(QStringLiteral("PRAGMA journal_mode = WAL")));
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t (v TEXT)")));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO t VALUES ('kept')")));
        }
        // Removes the connection when the case ends. It runs after db and query are gone, because
        // removeDatabase warns while a QSqlDatabase handle still refers to the connection.
        struct Close {
            ~Close() { QSqlDatabase::removeDatabase(QStringLiteral("held")); }
        } close;
        const QStringList files{database, database + QStringLiteral("-wal"), database + QStringLiteral("-shm"),
                                database + QStringLiteral("-journal")};
        // The -wal file being there confirms the database is open in WAL mode.
        QVERIFY(QFile::exists(files[1]));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const PathSpelling target(spelling, database + companion, dir.filePath(QStringLiteral("vin.csv")));
        QVERIFY(target.valid());
        // Contents of all four paths before the export, compared byte for byte afterwards.
        const QList<QByteArray> before = PathSpelling::contents(files);
        const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        VinDecode decode;
        receive(decode, resultWith({{QStringLiteral("Make"), QStringLiteral("BMW")}}));

        MessageCollector log;
        QVERIFY(!decode.exportToCsv(target.url()));
        // The reason names tooldb.db followed by the companion suffix, for example tooldb.db-wal.
        // For the database file itself the companion is empty.
        const QString line = QStringLiteral("[VINDECODE] (exportToCsv) Could not open file for writing \"%1\" "
                                            "\"Is the program's own database file tooldb.db%2, which must not be "
                                            "overwritten\"")
                                 .arg(target.url(), companion);
        QVERIFY2(log.contains(line), qPrintable(log.messages().join(QLatin1Char('\n'))));
        QCOMPARE(PathSpelling::contents(files), before);
        // The temporary folder holds the same entries as before, so no file was added beside the
        // link or helper path.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), entries);
    }

    // The exported file keeps the earlier file's mode and owner: here a read-only file of
    // another user, which root writes as a direct write would.
    void exportKeepsModeAndOwner()
    {
        const FileAttributes::User nobody = FileAttributes::nobody();
        if (::geteuid() != 0 || !nobody.valid())
            QSKIP("giving a file to the user \"nobody\" needs root and that user");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("vin.csv"));
        {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier\n");
        }
        // Mode 0444 makes the file read-only for everyone, yet root can still write it. What is
        // checked is that mode, user and group survive the export.
        QVERIFY(FileAttributes::set(path, 0444, nobody.uid, nobody.gid));
        VinDecode decode;
        receive(decode, resultWith({{QStringLiteral("Make"), QStringLiteral("BMW")}}));
        QVERIFY(decode.exportToCsv(QUrl::fromLocalFile(path).toString()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QCOMPARE(QString::fromLocal8Bit(file.readAll()), decode.dataToCsv());
        QCOMPARE(FileAttributes::of(path).text(), (FileAttributes{0444, nobody.uid, nobody.gid}.text()));
    }

    // A write that fails for want of space: false, a log line with the path and the reason,
    // and an earlier file of that name as it was, with no partial file beside it; also for a
    // table larger than the space left, which goes to the file in one write that fits only
    // in part.
    void failedWrite_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<qint64>("spare"); // bytes left on the disk
        // spare 0: not even the one-row table fits.
        QTest::newRow("full disk, earlier file") << 1 << qint64(0);
        // Rows 100 to 399 take 110 characters each ("Variable 123", comma, 96 v, newline), so the
        // table is about 43,000 characters, more than twice the 16384 bytes left.
        QTest::newRow("table over 16 KiB, nearly full disk, earlier file") << 400 << qint64(16384);
    }
    void failedWrite()
    {
        QFETCH(int, rows);
        QFETCH(qint64, spare);
        // Without a small mounted file system to fill, the case is skipped with the reason given.
        FullFolder folder;
        if (!folder.isMounted())
            QSKIP(qPrintable(QStringLiteral("no file system to fill: ") + folder.reason()));
        const QString path = folder.filePath(QStringLiteral("vin.csv"));
        const QByteArray earlier("Variable name,Value\nMake,AUDI\n");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The earlier file is written before the disk is filled, so its bytes are there to
            // compare against.
            QCOMPARE(file.write(earlier), qint64(earlier.size()));
        }
        QVERIFY(folder.fill(spare));

        VinDecode decode;
        Pairs table{{QStringLiteral("Make"), QStringLiteral("BMW")}};
        for (int row = 1; row < rows; ++row)
            table << qMakePair(QStringLiteral("Variable %1").arg(row), QString(96, QLatin1Char('v')));
        receive(decode, resultWith(table));
        // Makes sure the table is more than twice the free space, so the write cannot succeed.
        QVERIFY(decode.dataToCsv().size() > 2 * spare);
        MessageCollector log;
        QVERIFY(!decode.exportToCsv(QUrl::fromLocalFile(path).toString()));

        // Reported as a write error, not as a failed open.
        const QString line = QStringLiteral("[VINDECODE] (exportToCsv) ERROR: could not write file \"%1\" "
                                            "\"No space left on device\"")
                                 .arg(path);
        QVERIFY2(log.contains(line), qPrintable(log.messages().join(QLatin1Char('\n'))));
        // Only vin.csv is left, with no partial or temporary file beside it.
        QCOMPARE(folder.entries(), QStringList{QStringLiteral("vin.csv")});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The earlier file's bytes are unchanged, so the failed write did not reach it.
        QCOMPARE(file.readAll(), earlier);
    }

    void seenFromQml()
    {
        VinDecode decode;
        // Element 4 gives two warnings: code 1 of type Error with "Check Digit", and code 0 of
        // type Info with "clean".
        receive(decode, R"([{"Variable":"Make","Value":"BMW"},{},{},{},{"Value":"1 - Check Digit; 0 - clean"}])");
        QQmlEngine engine;
        engine.rootContext()->setContextProperty(QStringLiteral("vinDecode"), &decode);
        QQmlComponent component(&engine);
        // Role 3 of the warnings proxy gives a whole row as a list of code, type and message.
        // rowText joins its length and three entries, giving 3:1:Error:Check Digit.
        component.setData("import QtQml 2.12\n"
                          "QtObject {\n"
                          "  property var row: vinDecode.warningsModel.data(vinDecode.warningsModel.index(0, 0), 3)\n"
                          "  property string header: vinDecode.dataModel.headerData(1, Qt.Horizontal, 0)\n"
                          "  property int errors: vinDecode.warningsModel.sourceModel.errorCount\n"
                          "  property bool infosShown: vinDecode.warningsModel.infosEnabled\n"
                          "  property string rowText: row.length + ':' + row[0] + ':' + row[1] + ':' + row[2]\n"
                          "}",
                          QUrl());
        // create() returns null when the QML has an error, and errorString() then says why.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("rowText").toString(), QStringLiteral("3:1:Error:Check Digit"));
        QCOMPARE(object->property("header").toString(), QStringLiteral("Value"));
        QCOMPARE(object->property("errors").toInt(), 1);
        QCOMPARE(object->property("infosShown").toBool(), true);
        // The QML binding follows the toggle, so infosEnabled must have a change signal.
        decode.warningsModel()->toggleInfos();
        QCOMPARE(object->property("infosShown").toBool(), false);
    }
};

QTEST_GUILESS_MAIN(TestVinDecode)
#include "tst_vindecode.moc"
