#pragma once

#include <QObject>

// The refrigerant named by a service code's flag value: R-1234yf when the bit 8 is set,
// otherwise R-134a. The property isR134yf stands for R-1234yf.
class RefrigerantType : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isR134yf READ isR134yf WRITE setIsR134yf NOTIFY isR134yfChanged FINAL)
    Q_PROPERTY(bool isR134a READ isR134a WRITE setIsR134a NOTIFY isR134aChanged FINAL)
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged FINAL)

public:
    enum RefrigerantTypes {
        REFR_R1234YF = 8,
    };
    Q_ENUM(RefrigerantTypes)

    explicit RefrigerantType(QObject *parent = nullptr);

    bool isR134yf() const { return m_isR134yf; }
    bool isR134a() const { return m_isR134a; }
    int value() const { return m_value; }

    // Stores the value and derives both flags from it; an equal value is ignored.
    void setValue(int value);
    // Set one flag only; the value and the other flag stay as they are.
    void setIsR134yf(bool isR134yf);
    void setIsR134a(bool isR134a);

Q_SIGNALS:
    void isR134yfChanged();
    void isR134aChanged();
    void valueChanged();

private:
    bool m_isR134yf = false;
    bool m_isR134a = true;
    int m_value = 0;
};
