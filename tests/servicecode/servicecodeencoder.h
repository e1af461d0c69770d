#pragma once

#include "decoderconfig.h"

#include <QObject>
#include <QString>

// Test-only inverse of the service-code decoder: plain fields to the 16 plain symbols, the
// check character, then the key shift. Its check character follows the code format's
// order of float and double roundings on its own, so that tests can hold the decoder to it.
class ServiceCodeEncoder : public QObject
{
    Q_OBJECT

public:
    static const QString alphabet;

    explicit ServiceCodeEncoder(const DecoderConfig::Weights &weights, QObject *parent = nullptr);

    // A whole service code: "0", then the enciphered plain body and check character.
    Q_INVOKABLE QString encode(int dateValue, const QString &vin, int flags, int recovered, int charged,
                               const QString &key) const;

    // The 16 plain symbols of the fields (date group value, VIN tail, flags, amounts).
    static QString plainFields(int dateValue, const QString &vin, int flags, int recovered, int charged);
    // The key shift of the decoder, inverted, and undone (alphabet symbols only).
    static QString encipher(const QString &plain, const QString &key);
    static QString decipher(const QString &body, const QString &key);
    static QString base32(int value, int width);

    // The check character as the code format defines it.
    QString checkCharacter(const QString &plain) const;
    // Two plausible but wrong ways of computing it: every step in double, every step in float.
    QString allDoubleCheckCharacter(const QString &plain) const;
    QString allFloatCheckCharacter(const QString &plain) const;

private:
    struct GroupSums {
        float date, vin, amounts;
        int flags;
    };
    static GroupSums sums(const QString &plain);

    DecoderConfig::Weights m_weights;
};
