#pragma once

#include <QObject>
#include <QString>

// The decoded content of one service code. The decoder fills one per successful decode;
// QML shows it and copies its text form, in the user's gas-weight unit, to the clipboard.
class PelkoWarrantyCodeData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString version READ version WRITE setVersion NOTIFY versionChanged)
    Q_PROPERTY(QString date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(int serviceType READ serviceType WRITE setServiceType NOTIFY serviceTypeChanged)
    Q_PROPERTY(QString vin READ vin WRITE setVin NOTIFY vinChanged)
    Q_PROPERTY(double recovered READ recovered WRITE setRecovered NOTIFY recoveredChanged)
    Q_PROPERTY(double charged READ charged WRITE setCharged NOTIFY chargedChanged)
    Q_PROPERTY(int refrigerantType READ refrigerantType WRITE setRefrigerantType NOTIFY refrigerantTypeChanged)

public:
    explicit PelkoWarrantyCodeData(QObject *parent = nullptr);

    QString version() const { return m_version; }
    QString date() const { return m_date; }
    int serviceType() const { return m_serviceType; }
    QString vin() const { return m_vin; }
    double recovered() const { return m_recovered; }
    double charged() const { return m_charged; }
    int refrigerantType() const { return m_refrigerantType; }

    void setVersion(const QString &version);
    void setDate(const QString &date);
    void setServiceType(int serviceType);
    void setVin(const QString &vin);
    // Amounts are held in whole grams: a differing value is stored truncated toward zero.
    void setRecovered(double recovered);
    void setCharged(double charged);
    void setRefrigerantType(int refrigerantType);

    // The record as seven lines of text, amounts in the user's current unit.
    Q_INVOKABLE QString asString() const;

Q_SIGNALS:
    void versionChanged();
    void dateChanged();
    void serviceTypeChanged();
    void vinChanged();
    void recoveredChanged();
    void chargedChanged();
    void refrigerantTypeChanged();

private:
    static bool storeGrams(int &held, double value);
    QString serviceList() const;
    QString refrigerantName() const;

    QString m_version;
    QString m_date;
    int m_serviceType = 0;
    QString m_vin;
    int m_recovered = 0;
    int m_charged = 0;
    int m_refrigerantType = 0;
};
