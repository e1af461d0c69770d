#pragma once

#include "dataprotector.h"

#include <QString>

// AES-256-GCM sealing under a random 256-bit key kept in a file of mode 0600 that is
// created on first use. A sealed value is a format byte, the 12-byte nonce, the cipher
// text and the 16-byte tag; tampering or another key makes unprotect fail.
class AesGcmProtector : public DataProtector
{
public:
    static const QString keyFileName;

    explicit AesGcmProtector(const QString &keyFilePath);
    ~AesGcmProtector() override;

    QByteArray protect(const QByteArray &plain) override;
    bool unprotect(const QByteArray &sealed, QByteArray *plain) override;

    QString keyFilePath() const { return m_keyFilePath; }

private:
    // Reads the key file, creating it when it is missing or unusable; false on failure.
    bool ensureKey();
    bool readKeyFile();
    bool createKeyFile();

    QString m_keyFilePath;
    QByteArray m_key;
};
