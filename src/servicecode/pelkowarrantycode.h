#pragma once

#include "decoderconfig.h"
#include "pelkowarrantycodedata.h"

#include <QObject>
#include <QRegExp>
#include <QString>

#include <memory>

class ProtectedKeyStore;
class QValidator;

// Decodes the 18-character service code of a VYT service unit. While the user types it
// supplies the expression that validates the code field (switched by the code version);
// on request it deciphers a code with a key, proves it by its check character and hands
// out a new record, or an error code. It remembers the key last used, sealed.
class PelkoWarrantyCode : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QRegExp regexExpr READ regexExpr NOTIFY regexExprChanged FINAL)
    Q_PROPERTY(QString defaultKey READ defaultKey NOTIFY defaultKeyChanged FINAL)
    Q_PROPERTY(QString lastUsedKey READ lastUsedKey WRITE setLastUsedKey NOTIFY lastUsedKeyChanged FINAL)
    Q_PROPERTY(QValidator *codeValidator READ codeValidator CONSTANT FINAL)

public:
    // Error codes of decodeError.
    enum DecodeError { ERROR_VERSION = 1, ERROR_CHECK = 2, ERROR_FIELD = 3 };

    // Uses the build's configuration with the overrides of decoder.ini.
    explicit PelkoWarrantyCode(QObject *parent = nullptr);
    PelkoWarrantyCode(const DecoderConfig &config, QObject *parent);
    ~PelkoWarrantyCode() override;

    QRegExp regexExpr() const { return m_regexExpr; }
    QString defaultKey() const { return m_defaultKey; }
    QString lastUsedKey() const { return m_lastUsedKey; }
    // Stores and persists a key that differs from the current one.
    void setLastUsedKey(const QString &key);
    // The code field's validator: every text judged by the expression of its first character.
    QValidator *codeValidator() const { return m_codeValidator; }

    // Answers within the call with exactly one decodedData or decodeError.
    Q_INVOKABLE void decodeCode(const QString &data, const QString &key);

    // The check character of 16 plain symbols; empty for any other length.
    QString checkCharacter(const QString &plain) const;
    // A group of up to six alphabet symbols read as a base-32 number, most significant
    // first; -1 with ok false when a character is not a symbol.
    int base32Value(const QString &group, bool *ok) const;

    // The expression that the first character of data switches the field to, as a field
    // holding that character alone does; the current one for an empty text.
    Q_INVOKABLE QRegExp expressionFor(const QString &data) const;

public Q_SLOTS:
    // Switches the validating expression when the field holds exactly one character.
    void fieldChanged(const QString &data);

Q_SIGNALS:
    void regexExprChanged();
    void defaultKeyChanged();
    void lastUsedKeyChanged();
    void decodedData(PelkoWarrantyCodeData *decoded_data);
    void decodeError(int errcode);

private:
    void loadSettings();
    void decodeBody(const QString &data, const QString &key);
    QString decipher(const QString &body, const QString &key) const;
    float groupSum(const QString &plain, int from, int count) const;
    static QString dateText(int value);

    const QString m_alphabet;
    QRegExp m_regexExpr;
    const QString m_anyPattern;
    const QString m_codePattern;
    QString m_lastUsedKey;
    const QString m_defaultKey;
    const DecoderConfig::Weights m_weights;
    std::unique_ptr<ProtectedKeyStore> m_keyStore;
    QValidator *m_codeValidator;
};
