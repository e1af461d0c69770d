/*
 * Builds one HTTPS GET per decode from a base URL, checks network access and SSL support first,
 * and reports the outcome by signal. requestDecode first silences and ends any earlier reply, so
 * the finished, errorOccurred and sslErrors slots only hear from the latest request.
 * processRequest keeps only 2xx replies whose body is a JSON object and passes on their "Results"
 * array; every other outcome ends in processError with one of the Error codes. Replies are
 * children of the manager, which is how endRunningRequests, stopRequests and the destructor find
 * them.
 */
#include "vinrequest.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QUrlQuery>

namespace {
const QString kServiceHost = QStringLiteral("vpic.nhtsa.dot.gov");
const QString kApiPrefix = QStringLiteral("/api/");
const QString kDecodePath = QStringLiteral("vehicles/decodevin/");

// Name of an enum value from Qt's meta-object data, for the log; valueToKey gives a null pointer
// for a value that has no key.
template<typename Enum>
const char *enumName(Enum value)
{
    return QMetaEnum::fromType<Enum>().valueToKey(value);
}
}

QUrl VinRequest::defaultServiceUrl()
{
    // Only the scheme and the host are set: the path stays empty, and decodeUrl appends "/api/..."
    // to it.
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(kServiceHost);
    return url;
}

VinRequest::VinRequest(QObject *parent, const QUrl &serviceUrl)
    : QObject(parent)
    , m_manager(this)
    , m_serviceUrl(serviceUrl)
    , m_decodePath(kDecodePath)
{
    // Registered so that these types can travel as arguments of queued signal connections and
    // inside QVariant.
    qRegisterMetaType<QNetworkReply::NetworkError>();
    qRegisterMetaType<QList<QSslError>>();
}

VinRequest::~VinRequest()
{
    // Replies still running go with the manager; none may reach this half-destroyed object.
    const QList<QNetworkReply *> replies = m_manager.findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies)
        reply->disconnect(this);
}

void VinRequest::setAccessibilitySource(AccessibilitySource source)
{
    // An empty source puts networkAccessibility back on the manager's own answer.
    m_accessibilitySource = std::move(source);
}

VinRequest::Accessibility VinRequest::networkAccessibility() const
{
    if (m_accessibilitySource)
        return m_accessibilitySource();
// The manager's accessibility call is deprecated; the warning push and pop keep it from raising a
// deprecation warning here.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
    return m_manager.networkAccessible();
QT_WARNING_POP
}

QUrl VinRequest::decodeUrl(const QString &vin, const QString &modelyear) const
{
    // Letters, digits, "*" and "!" stay as they are; everything else that could end the
    // segment or the value ("/", "?", "#", "&", "%", ...) is percent-encoded.
    const QByteArray keep = QByteArrayLiteral("*!");
    // Example: a base path "/base/" loses its last "/" and, for the VIN "AB/C", becomes
    // "/base/api/vehicles/decodevin/AB%2FC"; an empty base path gives
    // "/api/vehicles/decodevin/AB%2FC".
    QString path = m_serviceUrl.path(QUrl::FullyEncoded);
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    path += kApiPrefix + m_decodePath + QString::fromLatin1(QUrl::toPercentEncoding(vin, keep));

    // "format=json" always comes first, and "modelyear" follows only for a non-empty year.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
    if (!modelyear.isEmpty())
        query.addQueryItem(QStringLiteral("modelyear"), QString::fromLatin1(QUrl::toPercentEncoding(modelyear, keep)));

    QUrl url = m_serviceUrl;
    url.setPath(path, QUrl::TolerantMode);
    url.setQuery(query);
    return url;
}

void VinRequest::requestDecode(const QString &vin, const QString &modelyear)
{
    // Earlier replies are ended before the checks below, so even a request that fails those checks
    // leaves no earlier reply to report.
    endRunningRequests();
    qDebug() << "[VINREQUEST]" << "(requestDecode)" << "supportsSsl?" << QSslSocket::supportsSsl()
             << QSslSocket::sslLibraryBuildVersionString() << QSslSocket::sslLibraryVersionString();
    qDebug() << "[VINREQUEST]" << "(requestDecode)" << "Requesting VIN DECODE with VIN [" << vin << "]"
             << "and modelyear: [" << modelyear << "]";

    const Accessibility accessible = networkAccessibility();
    qDebug() << "[VINREQUEST]" << "(requestDecode)" << "networkAccessible State:" << enumName(accessible);
    // Only NotAccessible stops the request; an unknown accessibility goes ahead.
    if (accessible == QNetworkAccessManager::NotAccessible) {
        emit processError(NETWORKUNAVAILABLE);
        return;
    }
    // Checked whatever the scheme of the service URL: without SSL support the request is reported
    // as SSLERROR before anything is sent.
    if (!QSslSocket::supportsSsl()) {
        emit processError(SSLERROR);
        return;
    }

    QNetworkRequest request(decodeUrl(vin, modelyear));
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
    QNetworkReply *reply = m_manager.get(request);
    connect(reply, &QNetworkReply::finished, this, &VinRequest::processRequest);
    connect(reply, &QNetworkReply::errorOccurred, this, &VinRequest::networkError);
    connect(reply, &QNetworkReply::sslErrors, this, &VinRequest::sslErrors);
    // requestStarted comes only once a reply exists; the early returns above report processError
    // without it.
    emit requestStarted();
}

void VinRequest::endRunningRequests()
{
    // Only the latest request reports: one still running is ended without a word, so that
    // neither its results nor its failure can arrive after the new one's outcome.
    const QList<QNetworkReply *> replies = m_manager.findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies) {
        reply->disconnect(this);
        if (!reply->isFinished()) {
            qDebug() << "[VINREQUEST]" << "(requestDecode)" << "ending the earlier request for" << reply->url();
            reply->abort();
        }
        // Finished or not, each earlier reply is scheduled for deletion, because its finished slot
        // will no longer run to do that.
        reply->deleteLater();
    }
}

void VinRequest::stopRequests()
{
    // Unlike in endRunningRequests, the replies stay connected here, so whatever an aborted reply
    // still signals reaches this object's slots and, through them, the owner.
    const QList<QNetworkReply *> replies = m_manager.findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies)
        reply->abort();
}

void VinRequest::processRequest()
{
    // sender() is null when the slot is called directly instead of through a reply's signal, and
    // that counts as PROCESSERROR.
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) {
        emit processError(PROCESSERROR);
        return;
    }
    // Done with, whatever its outcome: a failed reply would otherwise stay with the manager.
    reply->deleteLater();
    // A reply that is no longer open gives an empty body instead of being read.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    qDebug() << "[VINREQUEST]" << "(processRequest)" << "raw reply" << body;

    // A reply that failed (its error was reported already) is not a decoding result,
    // whatever its body holds.
    if (reply->error() != QNetworkReply::NoError) {
        emit processError(PROCESSERROR);
        return;
    }
    // Only a 2xx reply carries a result. Redirects are not followed, so a 3xx reply ends
    // here without an error of its own.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        qDebug() << "[VINREQUEST]" << "(processRequest)" << "WARN: no result in a reply of HTTP status" << status;
        emit processError(PROCESSERROR);
        return;
    }
    // A body that is not JSON, or a JSON array, gives an empty object, and so does "{}".
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    if (object.isEmpty()) {
        emit processError(PROCESSERROR);
        return;
    }
    // A missing or non-array "Results" gives an empty array, which is still passed on as a result.
    const QJsonArray results = object.value(QStringLiteral("Results")).toArray();
    qDebug() << "[VINREQUEST]" << "(processRequest)" << "Results" << results;

    // requestEnded comes before the data, and only on this success path.
    emit requestEnded();
    emit resultData(results);
}

void VinRequest::networkError(QNetworkReply::NetworkError error)
{
    qDebug() << "[VINREQUEST]" << "(networkError)" << "Network error:" << enumName(error);
    // Only the error's name goes to the log; the owner receives the single code NETWORKERROR,
    // whatever the error.
    emit processError(NETWORKERROR);
}

void VinRequest::sslErrors(const QList<QSslError> &errors)
{
    QStringList texts;
    for (const QSslError &error : errors)
        texts << error.errorString();
    qDebug() << "[VINREQUEST]" << "(sslErrors)" << "SSL errors:" << texts;
    // The errors are only logged and reported; nothing here calls ignoreSslErrors, so the
    // handshake is not continued.
    emit processError(SSLERROR);
}
