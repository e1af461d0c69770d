#pragma once

#include <QJsonArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QUrl>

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

    // The address of one decode: the VIN is one percent-encoded path segment, the model
    // year (when not empty) one query value.
    QUrl decodeUrl(const QString &vin, const QString &modelyear) const;

public Q_SLOTS:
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
    QNetworkAccessManager m_manager;
    QUrl m_serviceUrl;
    QString m_decodePath;
};
