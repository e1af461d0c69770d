#pragma once

#include "vindatamodel.h"
#include "vindatasortproxymodel.h"
#include "vinrequest.h"
#include "vinwarningsmodel.h"
#include "vinwarningssortproxymodel.h"

#include <QJsonArray>
#include <QObject>
#include <QRegExp>
#include <QString>
#include <QUrl>

// The VIN tool's native side, reached by the page as AppContext.vinDecode: owns the web
// request, the result model with its sort and search proxy and the warnings model with its
// type filter; keeps the user's last inputs in the settings group "VinDecode"; turns the
// service's "Results" array into result rows and warnings, and renders the visible result
// table as CSV for the clipboard and for files.
class VinDecode : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QRegExp regexExpr READ regexExpr NOTIFY regexExprChanged FINAL)
    Q_PROPERTY(VinDataSortProxyModel *dataModel READ dataModel NOTIFY dataModelChanged FINAL)
    Q_PROPERTY(VinWarningsSortProxyModel *warningsModel READ warningsModel NOTIFY warningsModelChanged FINAL)
    Q_PROPERTY(QString vin READ vin WRITE setVin NOTIFY vinChanged FINAL)
    Q_PROPERTY(QString modelYear READ modelYear WRITE setModelYear NOTIFY modelYearChanged FINAL)
    Q_PROPERTY(QString lastUsedCsvExpFolder READ lastUsedCsvExpFolder WRITE setLastUsedCsvExpFolder NOTIFY
                   lastUsedCsvExpFolderChanged FINAL)
    Q_PROPERTY(QString lastUsedFilter READ lastUsedFilter WRITE setLastUsedFilter NOTIFY lastUsedFilterChanged FINAL)

public:
    explicit VinDecode(QObject *parent = nullptr, const QUrl &serviceUrl = VinRequest::defaultServiceUrl());

    QRegExp regexExpr() const { return m_regexExpr; }
    VinDataSortProxyModel *dataModel() const { return m_dataProxy; }
    VinWarningsSortProxyModel *warningsModel() const { return m_warningsProxy; }
    QString vin() const { return m_vin; }
    QString modelYear() const { return m_modelYear; }
    QString lastUsedCsvExpFolder() const { return m_lastUsedCsvExpFolder; }
    QString lastUsedFilter() const { return m_lastUsedFilter; }

    void setVin(const QString &vin);
    void setModelYear(const QString &modelYear);
    void setLastUsedCsvExpFolder(const QString &folder);
    void setLastUsedFilter(const QString &filter);

public Q_SLOTS:
    QString dataToCsv();
    bool exportToCsv(const QString &filePath);

Q_SIGNALS:
    void decode(const QString &vin, const QString &modelyear);
    void stopDecode();
    void decodeError(int error);
    void decodeSuccess();
    void regexExprChanged();
    void dataModelChanged();
    void vinChanged();
    void modelYearChanged();
    void requestStarted();
    void requestEnded();
    void warningsModelChanged();
    void lastUsedCsvExpFolderChanged();
    void lastUsedFilterChanged();

private Q_SLOTS:
    void decodeDataReceived(const QJsonArray &data);

private:
    void makeConnections();
    void loadSettings();
    void addWarnings(const QString &text);
    bool storeSetting(QString &member, const QString &value, const QString &key);

    VinRequest *m_request;
    QRegExp m_regexExpr;
    VinDataModel *m_dataModel;
    VinDataSortProxyModel *m_dataProxy;
    VinWarningsModel *m_warningsModel;
    VinWarningsSortProxyModel *m_warningsProxy;
    QString m_vin;
    QString m_modelYear;
    QString m_lastUsedCsvExpFolder;
    QString m_lastUsedFilter;
};
