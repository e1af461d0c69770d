/*
 * Tests the VIN-decoding request against a local HTTPS test server by turning each of its signals
 * into a short text and comparing the whole sequence with the expected one. Each test function
 * points a VinRequest at the server's base URL, mostly makes loopback count as accessible, and
 * attaches a Recorder before calling requestDecode. It then waits until the events settle. The
 * server is started once, with its test certificate trusted first, and init() resets its recorded
 * requests and default reply before every test function. Helpers reach the request's
 * QNetworkAccessManager through the QObject child tree to check that replies have finished or been
 * deleted.
 */
#include "vinloopback.h"
#include "vinrequest.h"
#include "vintestserver.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>

// The web request against a real HTTPS server on 127.0.0.1: the signal sequences of
// usable and unusable replies, TLS refusal, stopping, two requests, the not-accessible
// network, and the address that reaches the server.
class TestVinRequest : public QObject
{
    Q_OBJECT

private:
    // The request's signals in order of arrival, as short texts.
    struct Recorder {
        // Texts of the form "started", "ended", "error N" or "results N", in arrival order.
        // Comparing this list as a whole catches both missing and extra signals.
        QStringList events;
        // Every delivered array in arrival order, kept for tests that look inside the results.
        QList<QJsonArray> results;

        // Must be built before requestDecode is called, because "started" and refusals for want of
        // network are emitted within that call. The replies test checks "started" right after the
        // call returns.
        explicit Recorder(VinRequest *request)
        {
            connect(request, &VinRequest::requestStarted, [this]() { events << QStringLiteral("started"); });
            connect(request, &VinRequest::requestEnded, [this]() { events << QStringLiteral("ended"); });
            connect(request, &VinRequest::processError,
                    [this](int error) { events << QStringLiteral("error %1").arg(error); });
            connect(request, &VinRequest::resultData, [this](const QJsonArray &data) {
                events << QStringLiteral("results %1").arg(data.size());
                results << data;
            });
        }
    };

    // Finds the manager among the request's QObject children. The result is null if the request
    // has none, which the networkAccessibility test verifies before using it.
    static QNetworkAccessManager *managerOf(VinRequest *request)
    {
        return request->findChild<QNetworkAccessManager *>();
    }

    // Every reply that the request's manager still has has finished.
    static bool repliesFinished(VinRequest *request)
    {
        // findChildren searches recursively, so this finds replies parented to the manager. A
        // deleted reply is no longer listed, so an empty list also counts as all finished.
        const QList<QNetworkReply *> replies = managerOf(request)->findChildren<QNetworkReply *>();
        return std::all_of(replies.cbegin(), replies.cend(), [](const QNetworkReply *reply) { return reply->isFinished(); });
    }

    // Waits until the events are as expected, then a little longer to see that no more come.
    static bool settles(const Recorder &recorder, const QStringList &expected)
    {
        // Spins the event loop for up to 10 s until at least as many events as expected have
        // arrived. With three expected events this returns after the third, and the 100 ms that
        // follow let a stray fourth event arrive and make the exact comparison fail.
        if (!QTest::qWaitFor([&]() { return recorder.events.size() >= expected.size(); }, 10000))
            return false;
        QTest::qWait(100);
        return recorder.events == expected;
    }

    // A single server serves every test function. Only the untrustedCertificate test starts a
    // second one of its own.
    VinTestServer m_server;

private Q_SLOTS:
    void initTestCase()
    {
        // The certificate must be trusted before any request is made. Otherwise the TLS handshake
        // would fail the way it does in untrustedCertificate.
        QVERIFY(VinTestServer::trustTestCertificate());
        QVERIFY(m_server.start());
    }

    void init()
    {
        m_server.clearRequests();
        // Each test function starts from a 200 reply with "{}" unless it sets its own, so a reply
        // set by an earlier function does not carry over.
        m_server.setReply(200, QByteArrayLiteral("{}"));
    }

    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected");
        const QString started = QStringLiteral("started");
        const QString ended = QStringLiteral("ended");
        // The fixture holds 128 entries, so a usable reply ends with "results 128" after "ended".
        QTest::newRow("usable reply") << 200 << VinTestServer::fixture(QStringLiteral("decode_reply.json"))
                                      << QStringList{started, ended, QStringLiteral("results 128")};
        // An object without a usable "Results" still counts as a result and yields an empty array.
        // Contrast the bare "{}" row, which the table expects to yield "error 0" instead.
        QTest::newRow("object without Results") << 200 << QByteArray(R"({"Count":0,"Message":"none"})")
                                                << QStringList{started, ended, QStringLiteral("results 0")};
        QTest::newRow("Results not an array") << 200 << QByteArray(R"({"Results":{"Value":"x"}})")
                                              << QStringList{started, ended, QStringLiteral("results 0")};
        QTest::newRow("empty object") << 200 << QByteArray("{}") << QStringList{started, QStringLiteral("error 0")};
        QTest::newRow("top-level array") << 200 << QByteArray(R"([{"Results":[]}])")
                                         << QStringList{started, QStringLiteral("error 0")};
        QTest::newRow("not JSON") << 200 << QByteArray("<html>Service unavailable</html>")
                                  << QStringList{started, QStringLiteral("error 0")};
        // Every row of this kind fails with "error 0" alone and never emits "ended".
        QTest::newRow("empty body") << 200 << QByteArray() << QStringList{started, QStringLiteral("error 0")};
        // An error reply is no decoding result, even with a JSON object as its body.
        QTest::newRow("404 with JSON body")
            << 404 << QByteArray(R"({"Message":"Not found","Results":[{"Variable":"Make","Value":"BMW"}]})")
            << QStringList{started, QStringLiteral("error 1"), QStringLiteral("error 0")};
        // A redirect is not followed and is no result either: Qt reports no error for it.
        QTest::newRow("301 with JSON body")
            << 301 << QByteArray(R"({"Message":"Moved","Results":[{"Variable":"Make","Value":"BMW"}]})")
            << QStringList{started, QStringLiteral("error 0")};
        // 500 and 404 both expect "error 1" before "error 0", while the 301 row expects only
        // "error 0".
        QTest::newRow("500 with JSON body")
            << 500 << QByteArray(R"({"Message":"Failure","Results":[{"Variable":"Make","Value":"BMW"}]})")
            << QStringList{started, QStringLiteral("error 1"), QStringLiteral("error 0")};
        QTest::newRow("500 with empty body")
            << 500 << QByteArray() << QStringList{started, QStringLiteral("error 1"), QStringLiteral("error 0")};
    }
    // Runs once per row of replies_data, against a server set to answer with that row's status and
    // body.
    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expected);
        m_server.setReply(status, body);
        VinRequest request(nullptr, m_server.baseUrl());
        makeLoopbackAccessible(&request);
        Recorder recorder(&request);
        // An empty model year means only the VIN is sent.
        request.requestDecode(QStringLiteral("5UXWX7C5*BA000000"), QString());
        // Only "started" is there when the call returns, so the outcome arrives later through the
        // event loop.
        QCOMPARE(recorder.events, QStringList{QStringLiteral("started")});
        QVERIFY2(settles(recorder, expected), qPrintable(recorder.events.join(QStringLiteral(", "))));
        // Exactly one request reached the server, so no failure was retried.
        QCOMPARE(m_server.requestCount(), 1);
        // Every finished reply goes, a failed one too.
        QTRY_VERIFY(managerOf(&request)->findChildren<QNetworkReply *>().isEmpty());
    }

    void usableReplyContent()
    {
        m_server.setReplyFixture(200, QStringLiteral("decode_reply.json"));
        VinRequest request(nullptr, m_server.baseUrl());
        makeLoopbackAccessible(&request);
        Recorder recorder(&request);
        // Unlike the replies test, this one sends a model year.
        request.requestDecode(QStringLiteral("5UXWX7C5*BA000000"), QStringLiteral("2011"));
        QVERIFY(settles(recorder, {QStringLiteral("started"), QStringLiteral("ended"), QStringLiteral("results 128")}));
        const QJsonArray results = recorder.results.first();
        // Entry 7 of the fixture is the "Make" variable with value "BMW" and id 26. These checks
        // show entries arrive unchanged and in their original order.
        QCOMPARE(results.at(7).toObject().value(QStringLiteral("Variable")).toString(), QStringLiteral("Make"));
        QCOMPARE(results.at(7).toObject().value(QStringLiteral("Value")).toString(), QStringLiteral("BMW"));
        QCOMPARE(results.at(7).toObject().value(QStringLiteral("VariableId")).toInt(), 26);
        // A value with ';' inside stays one string and is not split.
        QVERIFY(results.at(4).toObject().value(QStringLiteral("Value")).toString().contains(QLatin1Char(';')));
        // The delivered reply is deleted once control is back in the event loop.
        QTRY_VERIFY(managerOf(&request)->findChildren<QNetworkReply *>().isEmpty());
    }

    void untrustedCertificate()
    {
        // A second server with a certificate that was never trusted, so the client's handshake is
        // refused.
        VinTestServer untrusted(VinTestServer::Certificate::Untrusted);
        QVERIFY(untrusted.start());
        untrusted.setReplyFixture(200, QStringLiteral("decode_reply.json"));
        VinRequest request(nullptr, untrusted.baseUrl());
        makeLoopbackAccessible(&request);
        Recorder recorder(&request);
        request.requestDecode(QStringLiteral("5UXWX7C5*BA000000"), QString());
        // A TLS refusal expects three errors: 3, then 1, then 0.
        QVERIFY2(settles(recorder, {QStringLiteral("started"), QStringLiteral("error 3"), QStringLiteral("error 1"),
                                    QStringLiteral("error 0")}),
                 qPrintable(recorder.events.join(QStringLiteral(", "))));
        // The handshake failed, so no request reached the server.
        QCOMPARE(untrusted.requestCount(), 0);
        // QTRY because the server may record the failed handshake only after the client has
        // already reported it.
        QTRY_COMPARE(untrusted.failedHandshakes(), 1);
    }

    void stopDuringSlowReply()
    {
        // A slow reply keeps the request running long enough for stopRequests to interrupt it.
        m_server.setReplyFixture(200, QStringLiteral("decode_reply.json"), 5000);
        VinRequest request(nullptr, m_server.baseUrl());
        makeLoopbackAccessible(&request);
        Recorder recorder(&request);
        request.requestDecode(QStringLiteral("5UXWX7C5*BA000000"), QString());
        // Waiting for the server to see the request makes sure the stop hits a request that was
        // really sent.
        QTRY_COMPARE(m_server.requestCount(), 1);
        request.stopRequests();
        QVERIFY2(settles(recorder, {QStringLiteral("started"), QStringLiteral("error 1"), QStringLiteral("error 0")}),
                 qPrintable(recorder.events.join(QStringLiteral(", "))));

        // Nothing runs any more: a second stop emits nothing.
        recorder.events.clear();
        // A stop with nothing running must be silent.
        request.stopRequests();
        QTest::qWait(100);
        QVERIFY(recorder.events.isEmpty());
    }

    void stopWithoutRequest()
    {
        VinRequest request(nullptr, m_server.baseUrl());
        makeLoopbackAccessible(&request);
        Recorder recorder(&request);
        // A stop before any request emits nothing, so the Recorder sees no event.
        request.stopRequests();
        QTest::qWait(50);
        QVERIFY(recorder.events.isEmpty());
    }

    // A second request while the first one runs: only the second one reports. The first
    // request is held by the server until the second one's outcome is in; released then, its
    // late success or failure must not arrive. The second request may also fail within the
    // call, for want of network.
    void secondRequestEndsTheFirst_data()
    {
        QTest::addColumn<int>("firstStatus");
        QTest::addColumn<bool>("secondReachable");
        QTest::addColumn<QStringList>("expected");
        const QString started = QStringLiteral("started");
        QTest::newRow("late success") << 200 << true
                                      << QStringList{started, started, QStringLiteral("ended"), QStringLiteral("results 2")};
        QTest::newRow("late failure") << 500 << true
                                      << QStringList{started, started, QStringLiteral("ended"), QStringLiteral("results 2")};
        QTest::newRow("late success after a refused request")
            << 200 << false << QStringList{started, QStringLiteral("error 2")};
    }
    void secondRequestEndsTheFirst()
    {
        QFETCH(int, firstStatus);
        QFETCH(bool, secondReachable);
        QFETCH(QStringList, expected);
        // The first request is held by the server. Every later request gets the reply set on the
        // next line, whose two entries give "results 2".
        m_server.queueHeldReply(firstStatus, R"({"Results":[{"Variable":"Make","Value":"FIRST"}]})");
        m_server.setReply(200, R"({"Results":[{"Variable":"Make","Value":"SECOND"},{}]})");
        VinRequest request(nullptr, m_server.baseUrl());
        bool reachable = true;
        // The lambda captures reachable by reference. Changing it before the second call changes
        // only what that call sees.
        request.setAccessibilitySource([&reachable]() {
            return reachable ? QNetworkAccessManager::Accessible : QNetworkAccessManager::NotAccessible;
        });
        Recorder recorder(&request);
        request.requestDecode(QStringLiteral("AAAAAAAAAAAAAAAAA"), QString());
        // The first request is now waiting at the server, so the second one overlaps it.
        QTRY_COMPARE(m_server.heldReplyCount(), 1);

        // In the refused row the second call fails with "error 2", and the expected list shows the
        // first request ends silently as well.
        reachable = secondReachable;
        request.requestDecode(QStringLiteral("BBBBBBBBBBBBBBBBB"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(recorder.events.size(), expected.size(), 10000);
        QCOMPARE(recorder.events, expected);

        // Released now, the first answer finds its request ended: once no reply is left,
        // nothing more has come.
        m_server.releaseHeldReplies();
        // An empty reply list means the released first reply has been handled and deleted. The
        // comparison that follows then proves it emitted nothing late.
        QTRY_VERIFY_WITH_TIMEOUT(managerOf(&request)->findChildren<QNetworkReply *>().isEmpty(), 10000);
        QCOMPARE(recorder.events, expected);
        if (secondReachable)
            QCOMPARE(recorder.results.last().at(0).toObject().value(QStringLiteral("Value")).toString(),
                     QStringLiteral("SECOND"));
        // The refused second request never reached the server.
        QCOMPARE(m_server.requestCount(), secondReachable ? 2 : 1);
    }

    void networkAccessibility_data()
    {
        QTest::addColumn<bool>("ownSource");
        QTest::addColumn<int>("accessibility");
        QTest::addColumn<QStringList>("expected");
        const QStringList unavailable{QStringLiteral("error 2")};
        const QStringList started{QStringLiteral("started")};
        QTest::newRow("source: not accessible") << true << int(QNetworkAccessManager::NotAccessible) << unavailable;
        QTest::newRow("source: accessible") << true << int(QNetworkAccessManager::Accessible) << started;
        // An undetermined state is treated like an accessible one and the request is sent.
        QTest::newRow("source: undetermined") << true << int(QNetworkAccessManager::UnknownAccessibility) << started;
        // Without a source of its own the request follows its manager.
        QTest::newRow("manager: not accessible") << false << int(QNetworkAccessManager::NotAccessible) << unavailable;
        QTest::newRow("manager: accessible") << false << int(QNetworkAccessManager::Accessible) << started;
    }
    void networkAccessibility()
    {
        QFETCH(bool, ownSource);
        QFETCH(int, accessibility);
        QFETCH(QStringList, expected);
        VinRequest request(nullptr, m_server.baseUrl());
        // The accessibility value comes back from the int column. The same value is compared with
        // QNetworkAccessManager::NotAccessible further down.
        const auto state = VinRequest::Accessibility(accessibility);
        if (ownSource) {
            request.setAccessibilitySource([state]() { return state; });
        } else {
            QNetworkAccessManager *manager = managerOf(&request);
            QVERIFY(manager);
// setNetworkAccessible and networkAccessible are deprecated, so their warnings are silenced only
// around these calls.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
            manager->setNetworkAccessible(state);
            // Qt reports no network, whatever is set, on a machine whose only interface is
            // loopback.
            if (manager->networkAccessible() != state)
                QSKIP("Qt sees no network on this machine");
QT_WARNING_POP
        }
        Recorder recorder(&request);
        // No makeLoopbackAccessible here, so only the source or the manager state decides whether
        // the request is sent.
        request.requestDecode(QStringLiteral("5UXWX7C5*BA000000"), QString());
        // Both outcomes are known within the call.
        QCOMPARE(recorder.events, expected);
        // A request that was sent has its outcome once its reply has finished (the server's
        // "{}" is no result); one refused for want of network has made no reply to wait for.
        QTRY_VERIFY_WITH_TIMEOUT(repliesFinished(&request), 20000);
        // A refused request sends nothing, while an undetermined or accessible state sends exactly
        // one request.
        QCOMPARE(m_server.requestCount(), state == QNetworkAccessManager::NotAccessible ? 0 : 1);
    }

    void address_data()
    {
        QTest::addColumn<QString>("vin");
        QTest::addColumn<QString>("modelyear");
        QTest::addColumn<QString>("target");
        // The address ends in the VIN as one path segment, then "format=json", then "modelyear"
        // only when a model year is given.
        QTest::newRow("no model year") << QStringLiteral("5UXWX7C5*BA000000") << QString()
                                       << QStringLiteral("/api/vehicles/decodevin/5UXWX7C5*BA000000?format=json");
        QTest::newRow("model year")
            << QStringLiteral("5UXWX7C5*BA000000") << QStringLiteral("2011")
            << QStringLiteral("/api/vehicles/decodevin/5UXWX7C5*BA000000?format=json&modelyear=2011");
        QTest::newRow("wildcards and lower case") << QStringLiteral("1ftfw1et!dfc1!!**") << QStringLiteral("99")
                                                  << QStringLiteral("/api/vehicles/decodevin/1ftfw1et!dfc1!!**?format=json&modelyear=99");
        // Path delimiters in the VIN are percent-encoded so the VIN stays one segment: '/' becomes
        // %2F, '?' %3F, '=' %3D and '#' %23.
        QTest::newRow("path delimiters in the VIN")
            << QStringLiteral("../x/y?modelyear=1#f") << QString()
            << QStringLiteral("/api/vehicles/decodevin/..%2Fx%2Fy%3Fmodelyear%3D1%23f?format=json");
        // A '%' becomes %25, so "%2F" in the VIN reaches the server as "%252F" rather than as a
        // slash. A blank becomes %20.
        QTest::newRow("percent and blank in the VIN") << QStringLiteral("AB%2FC D") << QString()
                                                      << QStringLiteral("/api/vehicles/decodevin/AB%252FC%20D?format=json");
        // In the model year, '&', '=' and '#' are encoded, so no second "format" item or fragment
        // appears.
        QTest::newRow("query delimiters in the model year")
            << QStringLiteral("5UXWX7C5*BA000000") << QStringLiteral("2011&format=xml#top")
            << QStringLiteral("/api/vehicles/decodevin/5UXWX7C5*BA000000?format=json&modelyear=2011%26format%3Dxml%23top");
        // '+' becomes %2B and '%' becomes %25, so the server cannot read the model year as a blank
        // or as a decoded 'A'.
        QTest::newRow("percent and plus in the model year") << QStringLiteral("5UXWX7C5*BA000000") << QStringLiteral("%41+1")
                                                            << QStringLiteral("/api/vehicles/decodevin/5UXWX7C5*BA000000?format=json&modelyear=%2541%2B1");
    }
    void address()
    {
        QFETCH(QString, vin);
        QFETCH(QString, modelyear);
        QFETCH(QString, target);
        m_server.setReplyFixture(200, QStringLiteral("decode_reply.json"));
        VinRequest request(nullptr, m_server.baseUrl());
        makeLoopbackAccessible(&request);
        Recorder recorder(&request);
        request.requestDecode(vin, modelyear);
        QTRY_COMPARE(m_server.requestCount(), 1);
        // The raw path and query, exactly as the server received them.
        QCOMPARE(m_server.requestedPaths(), QStringList{target});

        const VinTestServer::Request received = m_server.requests().first();
        QCOMPARE(received.method, QByteArray("GET"));
        QCOMPARE(received.header("Accept"), QByteArray("application/json"));

        // The server reads back exactly the VIN as the last path segment and the model year
        // as the one value of "modelyear".
        const QUrl url(QString::fromLatin1(received.target), QUrl::StrictMode);
        QVERIFY(url.isValid());
        // The last raw path segment equals the expected target's last segment with its query cut
        // off.
        QCOMPARE(url.path(QUrl::FullyEncoded).section(QLatin1Char('/'), -1), target.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('/'), -1));
        // Decoding that segment gives back the VIN, '%' and '/' included.
        QCOMPARE(QUrl::fromPercentEncoding(url.path(QUrl::FullyEncoded).section(QLatin1Char('/'), -1).toLatin1()), vin);
        const QUrlQuery query(url);
        // Without a model year only "format" is present, and with one exactly two items are.
        QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), modelyear.isEmpty() ? 1 : 2);
        QCOMPARE(query.queryItemValue(QStringLiteral("format"), QUrl::FullyDecoded), QStringLiteral("json"));
        QCOMPARE(query.queryItemValue(QStringLiteral("modelyear"), QUrl::FullyDecoded), modelyear);
        // Waiting for the outcome keeps the reply from outliving the test function.
        QVERIFY(settles(recorder, {QStringLiteral("started"), QStringLiteral("ended"), QStringLiteral("results 128")}));
    }

    void addressOfValidVinsEqualsTextJoin_data()
    {
        QTest::addColumn<QString>("vin");
        QTest::addColumn<QString>("modelyear");
        QTest::newRow("letters and digits") << QStringLiteral("WDB1240221A123456") << QStringLiteral("1994");
        QTest::newRow("wildcards") << QStringLiteral("5UXWX7C5*BA**!!!!") << QString();
        QTest::newRow("lower case") << QStringLiteral("wdb1240221a123456") << QString();
    }
    void addressOfValidVinsEqualsTextJoin()
    {
        QFETCH(QString, vin);
        QFETCH(QString, modelyear);
        // A default-constructed request, which by the expected text addresses the public decodevin
        // service.
        const VinRequest request;
        QString text = QStringLiteral("https://vpic.nhtsa.dot.gov/api/vehicles/decodevin/") + vin
            + QStringLiteral("?format=json");
        if (!modelyear.isEmpty())
            text += QStringLiteral("&modelyear=") + modelyear;
        // For VINs of letters, digits, '*' and '!', the built URL equals the plain concatenation.
        QCOMPARE(request.decodeUrl(vin, modelyear), QUrl(text, QUrl::TolerantMode));
        // The fully encoded string also matches the concatenation, so none of these characters was
        // encoded.
        QCOMPARE(request.decodeUrl(vin, modelyear).toString(QUrl::FullyEncoded), text);
    }
};

// A QCoreApplication main, since the tests need an event loop but no GUI.
QTEST_GUILESS_MAIN(TestVinRequest)
#include "tst_vinrequest.moc"
