#pragma once

#include <QObject>

// The services named by a service code's flag value (charge 1, vacuum 2, recovery 4), as
// booleans that QML can bind to. Higher bits (refrigerant, unused) are not services.
class ServiceType : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged FINAL)
    Q_PROPERTY(bool isCharge READ isCharge WRITE setIsCharge NOTIFY isChargeChanged FINAL)
    Q_PROPERTY(bool isRecovery READ isRecovery WRITE setIsRecovery NOTIFY isRecoveryChanged FINAL)
    Q_PROPERTY(bool isVacuum READ isVacuum WRITE setIsVacuum NOTIFY isVacuumChanged FINAL)
    Q_PROPERTY(bool isNoService READ isNoService WRITE setIsNoService NOTIFY isNoServiceChanged FINAL)

public:
    enum ServiceTypes {
        SERVICETYPE_CHARGE = 1,
        SERVICETYPE_VACUUM = 2,
        SERVICETYPE_RECOVERY = 4,
    };
    Q_ENUM(ServiceTypes)

    explicit ServiceType(QObject *parent = nullptr);

    bool isCharge() const { return m_isCharge; }
    bool isRecovery() const { return m_isRecovery; }
    bool isVacuum() const { return m_isVacuum; }
    int value() const { return m_value; }
    bool isNoService() const { return m_isNoService; }

    // Stores the value and derives the flags from it; an equal value is ignored.
    void setValue(int value);
    // Set one flag only; the value and the other flags stay as they are.
    void setIsCharge(bool isCharge);
    void setIsRecovery(bool isRecovery);
    void setIsVacuum(bool isVacuum);
    void setIsNoService(bool isNoService);

Q_SIGNALS:
    void isChargeChanged();
    void isRecoveryChanged();
    void isVacuumChanged();
    void isNoServiceChanged();
    void valueChanged();

private:
    bool m_isCharge = false;
    bool m_isRecovery = false;
    bool m_isVacuum = false;
    int m_value = 0;
    bool m_isNoService = true;
};
