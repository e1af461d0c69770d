/*
 * Builds service codes for tests. The fields become 16 base-32 plain symbols, a check character is
 * appended, every symbol is shifted by the key, and a leading "0" is added. encode chains
 * plainFields, checkCharacter and encipher in that order. sums feeds all three check-character
 * variants, which differ only in where float and double rounding happen.
 */
#include "servicecodeencoder.h"

#include <cmath>

// 32 symbols: the digits, then the letters without I, O, Q and Z. A symbol's position in this
// string is its value.
const QString ServiceCodeEncoder::alphabet = QStringLiteral("0123456789ABCDEFGHJKLMNPRSTUVWXY");

ServiceCodeEncoder::ServiceCodeEncoder(const DecoderConfig::Weights &weights, QObject *parent)
    : QObject(parent)
    , m_weights(weights)
{
}

// Fills from the right, least significant symbol last, padding with '0'; digits above the width
// are dropped. Example: 240610 in width 4 gives remainders 2, 31, 10, 7, so "7AY2".
QString ServiceCodeEncoder::base32(int value, int width)
{
    QString text(width, alphabet.at(0));
    for (int i = width - 1; i >= 0; --i, value /= 32)
        text[i] = alphabet.at(value % 32);
    return text;
}

QString ServiceCodeEncoder::plainFields(int dateValue, const QString &vin, int flags, int recovered, int charged)
{
    // With a five-character VIN this gives the 16 symbols that sums expects.
    return base32(dateValue, 4) + vin + base32(flags, 1) + base32(recovered, 3) + base32(charged, 3);
}

QString ServiceCodeEncoder::encipher(const QString &plain, const QString &key)
{
    QString body;
    for (int j = 0; j < plain.size(); ++j) {
        // Symbol j uses key character j modulo the key length, so a 17-character key covers the
        // whole body and shorter keys repeat.
        const int k = key.at(j % key.size()).unicode();
        body.append(alphabet.at((alphabet.indexOf(plain.at(j)) + k) % 32));
    }
    return body;
}

QString ServiceCodeEncoder::decipher(const QString &body, const QString &key)
{
    QString plain;
    for (int j = 0; j < body.size(); ++j) {
        // Reducing k first keeps index + 32 - k non-negative. A symbol outside the alphabet has
        // index -1 and so deciphers like 'Y' (31).
        const int k = key.at(j % key.size()).unicode() % 32;
        plain.append(alphabet.at((alphabet.indexOf(body.at(j)) + 32 - k) % 32));
    }
    return plain;
}

QString ServiceCodeEncoder::encode(int dateValue, const QString &vin, int flags, int recovered, int charged,
                                   const QString &key) const
{
    const QString plain = plainFields(dateValue, vin, flags, recovered, charged);
    // The check character is enciphered along with the plain symbols: 17 body symbols, 18 in all.
    return QStringLiteral("0") + encipher(plain + checkCharacter(plain), key);
}

ServiceCodeEncoder::GroupSums ServiceCodeEncoder::sums(const QString &plain)
{
    GroupSums s {0.0f, 0.0f, 0.0f, 0};
    for (int i = 0; i < 16; ++i) {
        const int index = alphabet.indexOf(plain.at(i));
        if (i < 4)
            s.date += float(index);
        else if (i < 9)
            s.vin += float(index);
        else if (i == 9)
            s.flags = index;
        else
            s.amounts += float(index);
    }
    return s;
}

QString ServiceCodeEncoder::checkCharacter(const QString &plain) const
{
    const GroupSums s = sums(plain);
    // Only the date product is rounded to float. The head sum and the final total are each rounded
    // to float, and int() truncates before the modulo.
    const float date = float(double(s.date) * m_weights[0]);
    const double vin = double(s.vin) * m_weights[1];
    const double flags = double(s.flags) * m_weights[2];
    const double amounts = double(s.amounts) * m_weights[3];
    const float head = float(flags + vin + double(date));
    const float total = float(double(head) + amounts);
    return QString(alphabet.at(int(total) % 32));
}

QString ServiceCodeEncoder::allDoubleCheckCharacter(const QString &plain) const
{
    const GroupSums s = sums(plain);
    const double total = s.date * m_weights[0] + s.vin * m_weights[1] + s.flags * m_weights[2] + s.amounts * m_weights[3];
    return QString(alphabet.at(int(total) % 32));
}

QString ServiceCodeEncoder::allFloatCheckCharacter(const QString &plain) const
{
    const GroupSums s = sums(plain);
    const float total = s.date * float(m_weights[0]) + s.vin * float(m_weights[1]) + float(s.flags) * float(m_weights[2])
        + s.amounts * float(m_weights[3]);
    return QString(alphabet.at(int(total) % 32));
}
