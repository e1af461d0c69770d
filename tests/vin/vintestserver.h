#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QSslSocket;
class QTcpServer;

// A small HTTPS server on 127.0.0.1 for the tests of the VIN decoder: it answers every
// request with the reply set last (status, JSON body, optional delay), or with a queued one
// that the test may hold back until it releases it, and records what it received. It
// presents either the test certificate, which trustTestCertificate() makes the client
// trust, or a second one that no client trusts.
class VinTestServer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl baseUrl READ baseUrl CONSTANT)

public:
    enum class Certificate { Trusted, Untrusted };

    // One received request: the request line and the header fields as sent.
    struct Request {
        QByteArray method;
        QByteArray target;
        QByteArray requestLine;
        QList<QPair<QByteArray, QByteArray>> headers;

        // The value of the first header field of that name (case-insensitive), or empty.
        QByteArray header(const QByteArray &name) const;
    };

    explicit VinTestServer(QObject *parent = nullptr);
    explicit VinTestServer(Certificate certificate, QObject *parent = nullptr);
    ~VinTestServer() override;

    // Listens on a free port of 127.0.0.1; false if the server or its certificate fails.
    bool start();
    // "https://127.0.0.1:PORT", without a path.
    QUrl baseUrl() const;

    // The answer to every following request; a delay holds the answer back that many ms.
    Q_INVOKABLE void setReply(int statusCode, const QByteArray &body, int delayMs = 0);
    // The same with a file of tests/data/vin as body.
    Q_INVOKABLE void setReplyFixture(int statusCode, const QString &fixtureName, int delayMs = 0);
    // A reply for one request only: queued replies answer the next requests in order,
    // before the reply set with setReply().
    Q_INVOKABLE void queueReply(int statusCode, const QByteArray &body, int delayMs = 0);
    // The same, held back until releaseHeldReplies(): the test decides when that request is
    // answered, for instance only once another one has been, however slow the machine.
    Q_INVOKABLE void queueHeldReply(int statusCode, const QByteArray &body);
    // Requests that have arrived and wait for their held reply.
    Q_INVOKABLE int heldReplyCount() const { return m_heldReplies.size(); }
    // Sends every held reply whose connection is still open.
    Q_INVOKABLE void releaseHeldReplies();

    // The request targets (path and query, as sent on the request line) in order of arrival.
    Q_INVOKABLE QStringList requestedPaths() const;
    QList<Request> requests() const { return m_requests; }
    Q_INVOKABLE int requestCount() const { return m_requests.size(); }
    Q_INVOKABLE void clearRequests() { m_requests.clear(); }
    // Connections whose TLS handshake failed (for instance because the client refused the
    // certificate).
    int failedHandshakes() const { return m_failedHandshakes; }

    // Adds the test certificate to the CA certificates of the default SSL configuration, so
    // that every client made afterwards trusts this server (and only it, of the two).
    static bool trustTestCertificate();
    // Path and content of a file of tests/data/vin.
    static QString fixturePath(const QString &name);
    static QByteArray fixture(const QString &name);

Q_SIGNALS:
    void requestReceived(const QString &target);
    void replySent(const QString &target);

private:
    void acceptConnection(qintptr descriptor);
    void readRequest(QSslSocket *socket);
    struct Reply {
        int statusCode;
        QByteArray body;
        int delayMs;
        bool held = false;
    };
    void sendReply(QSslSocket *socket, const QByteArray &target, const Reply &reply);
    struct HeldReply {
        QPointer<QSslSocket> socket;
        QByteArray target;
        Reply reply;
    };

    Certificate m_certificate;
    QTcpServer *m_server = nullptr;
    Reply m_reply{200, QByteArrayLiteral("{}"), 0};
    QList<Reply> m_queuedReplies;
    QList<HeldReply> m_heldReplies;
    QList<Request> m_requests;
    int m_failedHandshakes = 0;
};
