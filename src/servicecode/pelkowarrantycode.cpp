/*
 * Decodes version 0 service codes and chooses the expression that validates the code field while
 * it is typed. A code is one version character and a 17-symbol body: decodeCode checks the
 * version, then decodeBody deciphers the body with the key, checks symbol 16 against
 * checkCharacter of the first 16 and reads the date, flag and amount groups with base32Value.
 * Every call ends in one signal, decodedData with a new record parented to the decoder or
 * decodeError. The last used key is loaded at construction and persisted through the key store
 * when it changes.
 */
#include "pelkowarrantycode.h"

#include "protectedkeystore.h"
#include "servicecodevalidator.h"

#include <QDate>

#include <cmath>

namespace {
// Body positions of the plain fields (the version character is not part of the body).
const int kDatePos = 0, kDateLen = 4;
const int kVinPos = 4, kVinLen = 5;
const int kFlagsPos = 9;
const int kRecoveredPos = 10, kAmountLen = 3;
const int kChargedPos = 13;
// The two amounts are adjacent, so the check sums them as one six-symbol group starting at
// kRecoveredPos.
const int kAmountsLen = 6;
const int kCheckedLen = 16;
const int kBodyLen = 17;
const int kSymbols = 32;

// A digit followed by a character that is neither digit nor letter: no code of another
// version, being made of alphabet symbols, can match it.
const QString kOtherVersionPattern = QStringLiteral("\\d[^0-9A-Za-z]$");

// Gives 0 to 15 for a hexadecimal digit of either case and -1 otherwise; only 0 counts as a
// decodable version.
int hexDigitValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

int reduced(int value)
{
    // Maps any int, negative ones included, into 0 to 31: % keeps the dividend's sign, so -5
    // becomes -5 + 32 = 27, and the second % leaves it there.
    return ((value % kSymbols) + kSymbols) % kSymbols;
}
}

PelkoWarrantyCode::PelkoWarrantyCode(QObject *parent)
    : PelkoWarrantyCode(DecoderConfig::load(), parent)
{
}

// The validator takes this decoder both as its source of expressions and as its parent;
// loadSettings runs in the body, after m_keyStore and m_defaultKey are set.
PelkoWarrantyCode::PelkoWarrantyCode(const DecoderConfig &config, QObject *parent)
    : QObject(parent)
    , m_alphabet(QStringLiteral("0123456789ABCDEFGHJKLMNPRSTUVWXY"))
    , m_regexExpr(QStringLiteral(".*"))
    , m_anyPattern(QStringLiteral(".*"))
    , m_codePattern(QStringLiteral("([0-9ABCDEFGHJKLMNPRSTUVWXYabcdefghjklmnprstuvwxy]{18}\\s*|^$)"))
    , m_defaultKey(config.defaultKey)
    , m_weights(config.weights)
    , m_keyStore(std::make_unique<ProtectedKeyStore>())
    , m_codeValidator(new ServiceCodeValidator(this, this))
{
    qRegisterMetaType<PelkoWarrantyCodeData *>();
    loadSettings();
}

PelkoWarrantyCode::~PelkoWarrantyCode() = default;

void PelkoWarrantyCode::loadSettings()
{
    m_lastUsedKey = m_keyStore->load(m_defaultKey);
}

void PelkoWarrantyCode::setLastUsedKey(const QString &key)
{
    // An equal key is neither rewritten nor signalled; a different one is kept in memory and
    // signalled even when the store declines to write it.
    if (m_lastUsedKey == key)
        return;
    m_lastUsedKey = key;
    m_keyStore->store(key);
    Q_EMIT lastUsedKeyChanged();
}

QRegExp PelkoWarrantyCode::expressionFor(const QString &data) const
{
    if (data.isEmpty())
        return m_regexExpr;
    // Example: '0' selects the full code pattern, '3' or 'F' the other-version pattern, and 'Z',
    // being no hex digit, the pattern that takes any text.
    const int version = hexDigitValue(data.at(0));
    if (version < 0)
        return QRegExp(m_anyPattern);
    if (version != 0)
        return QRegExp(kOtherVersionPattern);
    return QRegExp(m_codePattern);
}

void PelkoWarrantyCode::fieldChanged(const QString &data)
{
    // Only a one-character text switches the expression, so the choice made by the first typed
    // character holds for the rest of the code; the signal fires even if the expression is
    // unchanged.
    if (data.size() != 1)
        return;
    m_regexExpr = expressionFor(data);
    Q_EMIT regexExprChanged();
}

void PelkoWarrantyCode::decodeCode(const QString &data, const QString &key)
{
    if (data.isEmpty() || hexDigitValue(data.at(0)) != 0) {
        Q_EMIT decodeError(ERROR_VERSION);
        return;
    }
    decodeBody(data, key);
}

void PelkoWarrantyCode::decodeBody(const QString &data, const QString &key)
{
    // Without a key nothing can be deciphered; the answer is the same as for a wrong key.
    if (key.isEmpty()) {
        Q_EMIT decodeError(ERROR_CHECK);
        return;
    }
    const QString plain = decipher(data.mid(1), key);
    // A text shorter than 17 symbols fails before at() could read past its end; any symbols after
    // the 17th are ignored.
    if (plain.size() < kBodyLen || checkCharacter(plain.left(kCheckedLen)) != plain.at(kCheckedLen)) {
        Q_EMIT decodeError(ERROR_CHECK);
        return;
    }

    bool dateOk = false, flagsOk = false, recoveredOk = false, chargedOk = false;
    const int date = base32Value(plain.mid(kDatePos, kDateLen), &dateOk);
    const int flags = base32Value(plain.mid(kFlagsPos, 1), &flagsOk);
    const int recovered = base32Value(plain.mid(kRecoveredPos, kAmountLen), &recoveredOk);
    const int charged = base32Value(plain.mid(kChargedPos, kAmountLen), &chargedOk);
    if (!dateOk || !flagsOk || !recoveredOk || !chargedOk) {
        Q_EMIT decodeError(ERROR_FIELD);
        return;
    }

    // The record is made only for a code that decodes, so failures leave nothing behind.
    auto *record = new PelkoWarrantyCodeData(this);
    record->setVersion(QStringLiteral("0"));
    record->setDate(dateText(date));
    record->setVin(plain.mid(kVinPos, kVinLen));
    // Both types read the same flag symbol: ServiceType looks at bits 1, 2 and 4, RefrigerantType
    // at bit 8.
    record->setServiceType(flags);
    record->setRefrigerantType(flags);
    record->setRecovered(recovered);
    record->setCharged(charged);
    Q_EMIT decodedData(record);
}

QString PelkoWarrantyCode::decipher(const QString &body, const QString &key) const
{
    QString plain;
    plain.reserve(body.size());
    // Each symbol is shifted back by its key character's code point: 'A' (index 10) under key 'B'
    // (66) gives 10 - 66 = -56, reduced to 8, so '8'.
    for (int j = 0; j < body.size(); ++j) {
        const int a = m_alphabet.indexOf(body.at(j));
        const int k = key.at(j % key.size()).unicode();
        plain.append(m_alphabet.at(reduced(a - k)));
    }
    return plain;
}

QString PelkoWarrantyCode::dateText(int value)
{
    // The decimal digits of the value are YYMMDD of a year from 2000 on.
    const QString digits = QStringLiteral("20") + QStringLiteral("%1").arg(value, 6, 10, QLatin1Char('0'));
    if (digits.size() != 8)
        return QString();
    const QDate date = QDate::fromString(digits, QStringLiteral("yyyyMMdd"));
    return date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy")) : QString();
}

float PelkoWarrantyCode::groupSum(const QString &plain, int from, int count) const
{
    float sum = 0.0f;
    for (int i = from; i < from + count; ++i)
        sum += float(m_alphabet.indexOf(plain.at(i)));
    return sum;
}

QString PelkoWarrantyCode::checkCharacter(const QString &plain) const
{
    if (plain.size() != kCheckedLen)
        return QString();
    const float dateSum = groupSum(plain, kDatePos, kDateLen);
    const float vinSum = groupSum(plain, kVinPos, kVinLen);
    const int flagIndex = m_alphabet.indexOf(plain.at(kFlagsPos));
    const float amountSum = groupSum(plain, kRecoveredPos, kAmountsLen);

    // The order of roundings is part of the code format: codes made by the units carry
    // exactly this result, which an all-double sum does not always reproduce.
    const double dateTerm = double(dateSum) * m_weights[DecoderConfig::WEIGHT_DATE];
    const double vinTerm = double(vinSum) * m_weights[DecoderConfig::WEIGHT_VIN];
    const double flagTerm = double(flagIndex) * m_weights[DecoderConfig::WEIGHT_FLAGS];
    const double amountTerm = double(amountSum) * m_weights[DecoderConfig::WEIGHT_AMOUNTS];
    const float roundedDate = float(dateTerm);
    const float head = float((flagTerm + vinTerm) + double(roundedDate));
    const float total = float(double(head) + amountTerm);

    // The float total is truncated, taken modulo 32 and reduced: 100.7 gives 100 mod 32 = 4, and
    // -3.2 gives -3, reduced to index 29.
    const int index = reduced(int(std::fmod(std::trunc(double(total)), double(kSymbols))));
    return QString(m_alphabet.at(index));
}

int PelkoWarrantyCode::base32Value(const QString &group, bool *ok) const
{
    int value = 0;
    int place = 1;
    // Symbols are read from the last, each place worth 32 times the one after it, so "1A" is 1*32
    // + 10 = 42; an empty group gives 0 with ok true.
    for (int i = group.size() - 1; i >= 0; --i) {
        const int index = m_alphabet.indexOf(group.at(i));
        if (index < 0) {
            *ok = false;
            return -1;
        }
        value += index * place;
        place *= kSymbols;
    }
    *ok = true;
    return value;
}
