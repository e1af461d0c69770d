/*
 * A local HTTPS server on loopback for tests of the VIN requests. Connections come in as raw
 * descriptors, get wrapped in a `QSslSocket` using a certificate and key read from fixture files,
 * and are read until the header block ends. Each request is recorded and then answered with the
 * next queued reply, or with the standing default reply when the queue is empty. A reply can be
 * sent at once, after a delay, or held until `releaseHeldReplies`. Every reply carries
 * `Connection: close` and the socket is closed afterwards, so each connection serves one request.
 * `start()` must succeed before `baseUrl()` carries a real port.
 */
#include "vintestserver.h"

#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <functional>

namespace {
// Hands each accepted descriptor on instead of queueing a plain QTcpSocket.
class DescriptorServer : public QTcpServer
{
public:
    explicit DescriptorServer(std::function<void(qintptr)> onConnection, QObject *parent)
        : QTcpServer(parent)
        , m_onConnection(std::move(onConnection))
    {
    }

protected:
    // Because the descriptor goes to the callback, `QTcpServer` never creates or queues its own
    // socket, and `nextPendingConnection()` stays empty.
    void incomingConnection(qintptr descriptor) override { m_onConnection(descriptor); }

private:
    std::function<void(qintptr)> m_onConnection;
};

QByteArray reasonPhrase(int statusCode)
{
    switch (statusCode) {
    case 200:
        return QByteArrayLiteral("OK");
    case 301:
        return QByteArrayLiteral("Moved Permanently");
    case 400:
        return QByteArrayLiteral("Bad Request");
    case 404:
        return QByteArrayLiteral("Not Found");
    case 500:
        return QByteArrayLiteral("Internal Server Error");
    default:
        return QByteArrayLiteral("Status");
    }
}

// The base name of the .crt/.key fixture pair: "server" for Trusted, "untrusted" for anything
// else.
QString certificateName(VinTestServer::Certificate certificate)
{
    return certificate == VinTestServer::Certificate::Trusted ? QStringLiteral("server") : QStringLiteral("untrusted");
}

// Name of the dynamic socket property that holds a partly received request between `readyRead`
// calls.
const char kRequestProperty[] = "vinTestRequest";
}

// Matches names case-insensitively and returns the first of any duplicates. An absent header gives
// an empty array, which cannot be told apart from an empty value.
QByteArray VinTestServer::Request::header(const QByteArray &name) const
{
    for (const auto &field : headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second;
    }
    return QByteArray();
}

VinTestServer::VinTestServer(QObject *parent)
    : VinTestServer(Certificate::Trusted, parent)
{
}

VinTestServer::VinTestServer(Certificate certificate, QObject *parent)
    : QObject(parent)
    , m_certificate(certificate)
{
    m_server = new DescriptorServer([this](qintptr descriptor) { acceptConnection(descriptor); }, this);
}

VinTestServer::~VinTestServer() = default;

bool VinTestServer::start()
{
    // Repeated calls are harmless while the server is listening.
    if (m_server->isListening())
        return true;
    // Checks that both fixtures can be read before listening, so a missing file makes `start()`
    // fail instead of every handshake.
    if (fixture(certificateName(m_certificate) + QStringLiteral(".crt")).isEmpty()
        || fixture(certificateName(m_certificate) + QStringLiteral(".key")).isEmpty())
        return false;
    // Port 0 lets the system choose a free port, which `baseUrl()` reads back.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QUrl VinTestServer::baseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("127.0.0.1"));
    // `serverPort()` is 0 until the server listens.
    url.setPort(m_server->serverPort());
    return url;
}

void VinTestServer::setReply(int statusCode, const QByteArray &body, int delayMs)
{
    // The default reply answers every request for which no queued reply is waiting, and it stays
    // in place across requests.
    m_reply = Reply{statusCode, body, delayMs};
}

void VinTestServer::queueReply(int statusCode, const QByteArray &body, int delayMs)
{
    // Queued replies are used first-in first-out, one per request, before the default reply.
    m_queuedReplies << Reply{statusCode, body, delayMs};
}

void VinTestServer::queueHeldReply(int statusCode, const QByteArray &body)
{
    m_queuedReplies << Reply{statusCode, body, 0, true};
}

void VinTestServer::releaseHeldReplies()
{
    // Works on a snapshot, so replies held after this point wait for the next release.
    const QList<HeldReply> held = m_heldReplies;
    m_heldReplies.clear();
    for (const HeldReply &entry : held) {
        // A socket that has been destroyed (the `QPointer` is null) or has disconnected gets
        // nothing, and its reply is dropped.
        if (entry.socket && entry.socket->state() == QAbstractSocket::ConnectedState)
            sendReply(entry.socket, entry.target, entry.reply);
    }
}

void VinTestServer::setReplyFixture(int statusCode, const QString &fixtureName, int delayMs)
{
    // An unreadable fixture gives an empty body.
    setReply(statusCode, fixture(fixtureName), delayMs);
}

QStringList VinTestServer::requestedPaths() const
{
    QStringList paths;
    for (const Request &request : m_requests)
        paths << QString::fromLatin1(request.target);
    return paths;
}

// Always uses server.crt, whatever certificate this instance serves. The change affects the
// process-wide default SSL configuration.
bool VinTestServer::trustTestCertificate()
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(fixture(QStringLiteral("server.crt")));
    if (certificates.isEmpty())
        return false;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> authorities = configuration.caCertificates();
    // Prevents a duplicate entry when this is called repeatedly.
    if (!authorities.contains(certificates.first()))
        authorities << certificates.first();
    configuration.setCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

QString VinTestServer::fixturePath(const QString &name)
{
    // The directory comes from the `PELKO_VINTEST_DATA_DIR` macro and is joined by string-literal
    // concatenation.
    return QStringLiteral(PELKO_VINTEST_DATA_DIR "/") + name;
}

QByteArray VinTestServer::fixture(const QString &name)
{
    QFile file(fixturePath(name));
    // An unreadable file gives an empty array, which callers treat as missing.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void VinTestServer::acceptConnection(qintptr descriptor)
{
    // Parented to the server, so any socket still open is deleted together with it.
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QString name = certificateName(m_certificate);
    socket->setLocalCertificate(QSslCertificate(fixture(name + QStringLiteral(".crt"))));
    socket->setPrivateKey(QSslKey(fixture(name + QStringLiteral(".key")), QSsl::Rsa));
    // The server does not request or check a client certificate.
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);

    connect(socket, &QSslSocket::readyRead, this, [this, socket]() { readRequest(socket); });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // An error before encryption is complete counts as a failed handshake, for example when a
    // client rejects the untrusted certificate. Errors after that are not counted.
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket]() {
        if (!socket->isEncrypted())
            ++m_failedHandshakes;
        socket->abort();
        socket->deleteLater();
    });
    // Starts the handshake; `readyRead` then delivers only decrypted data.
    socket->startServerEncryption();
}

void VinTestServer::readRequest(QSslSocket *socket)
{
    // The request so far is kept on the socket until its header block is complete.
    QByteArray buffer = socket->property(kRequestProperty).toByteArray() + socket->readAll();
    // Only the header block matters; any bytes after the blank line are dropped when the stored
    // buffer is reset.
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty(kRequestProperty, buffer);
        return;
    }
    socket->setProperty(kRequestProperty, QByteArray());

    // Splitting on "\n" leaves a trailing "\r" on each line, which `trimmed()` removes.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    Request request;
    request.requestLine = lines.value(0).trimmed();
    // "GET /path HTTP/1.1" gives method "GET" and target "/path". A missing part comes back empty
    // through `value()`.
    const QList<QByteArray> parts = request.requestLine.split(' ');
    request.method = parts.value(0);
    request.target = parts.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        // Lines with no colon, or one at position 0, are skipped.
        if (colon > 0)
            request.headers << qMakePair(lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed());
    }
    m_requests << request;
    // Emitted before a reply is chosen, so a slot connected to this signal can still queue the
    // reply for this very request.
    emit requestReceived(QString::fromLatin1(request.target));

    const Reply reply = m_queuedReplies.isEmpty() ? m_reply : m_queuedReplies.takeFirst();
    if (reply.held) {
        m_heldReplies << HeldReply{QPointer<QSslSocket>(socket), request.target, reply};
        return;
    }
    if (reply.delayMs <= 0) {
        sendReply(socket, request.target, reply);
        return;
    }
    // The socket may be deleted on disconnect before the timer fires. The timer's context is
    // `this`, so it is dropped if the server goes first.
    QPointer<QSslSocket> guarded(socket);
    const QByteArray target = request.target;
    QTimer::singleShot(reply.delayMs, this, [this, guarded, target, reply]() {
        if (guarded && guarded->state() == QAbstractSocket::ConnectedState)
            sendReply(guarded, target, reply);
    });
}

void VinTestServer::sendReply(QSslSocket *socket, const QByteArray &target, const Reply &reply)
{
    // E.g. 404 gives "HTTP/1.1 404 Not Found\r\n".
    QByteArray text = "HTTP/1.1 " + QByteArray::number(reply.statusCode) + ' ' + reasonPhrase(reply.statusCode) + "\r\n";
    text += "Content-Type: application/json; charset=utf-8\r\n";
    // The length is the body's byte count.
    text += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    // A redirect points back at this server, so that a client that followed it would be
    // seen as a second request.
    if (reply.statusCode >= 300 && reply.statusCode < 400)
        text += "Location: /api/moved?format=json\r\n";
    // Together with the `disconnectFromHost()` below, this limits each connection to one request.
    // `disconnectFromHost()` waits until the written data has been sent before closing.
    text += "Connection: close\r\n\r\n";
    text += reply.body;
    socket->write(text);
    socket->disconnectFromHost();
    // Emitted once the reply is written to the socket, which does not mean the client has received
    // it.
    emit replySent(QString::fromLatin1(target));
}
