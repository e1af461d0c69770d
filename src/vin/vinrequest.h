#pragma once

#include <QJsonArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QUrl>

#include <functional>

// The HTTP client of the VIN tool: turns one VIN (and an optional model year) into one
// HTTPS GET to the public vehicle-information web service, and hands the reply's
// "Results" array or an error code to its owner. Not visible to QML.
class VinRequest : public QObject
{
    Q_OBJECT

public:
    enum Error {
        PROCESSERROR = 0,
        NETWORKERROR = 1,
        NETWORKUNAVAILABLE = 2,
        SSLERROR = 3,
    };
    Q_ENUM(Error)

    // The public service; tests pass the address of a local server instead.
    static QUrl defaultServiceUrl();

    explicit VinRequest(QObject *parent = nullptr, const QUrl &serviceUrl = defaultServiceUrl());
    ~VinRequest() override;

    // Whether the network is accessible, read before every request. Without a source of
    // its own the request asks its manager, that is Qt's bearer management, which counts
    // the loopback interface as no network. A test that talks to a server on loopback sets
    // a source that says so, since that server is reachable whatever the machine's other
    // interfaces are.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
    using Accessibility = QNetworkAccessManager::NetworkAccessibility;
QT_WARNING_POP
    using AccessibilitySource = std::function<Accessibility()>;
    void setAccessibilitySource(AccessibilitySource source);

    // The address of one decode: the VIN is one percent-encoded path segment, the model
    // year (when not empty) one query value.
    QUrl decodeUrl(const QString &vin, const QString &modelyear) const;

public Q_SLOTS:
    // A new request ends one still running, which then reports nothing: only the latest
    // request's outcome arrives.
    void requestDecode(const QString &vin, const QString &modelyear);
    void stopRequests();

Q_SIGNALS:
    void processError(int error);
    void requestStarted();
    void requestEnded();
    void resultData(const QJsonArray &data);

private Q_SLOTS:
    void processRequest();
    void networkError(QNetworkReply::NetworkError error);
    void sslErrors(const QList<QSslError> &errors);

private:
    Accessibility networkAccessibility() const;
    void endRunningRequests();

    QNetworkAccessManager m_manager;
    AccessibilitySource m_accessibilitySource;
    QUrl m_serviceUrl;
    QString m_decodePath;
};
