#pragma once

#include "dataprotector.h"

#include <QString>

#include <memory>

// Keeps the decoder's last used key in the settings store (group "PWarrantyCode", key
// "lastUsedKey"), sealed for the current user: "protected:" followed by the Base64 text of
// the sealed bytes. It still reads the older plain form, the Base64 text of the key's
// UTF-8 bytes, but writes only the sealed one. The key never reaches the log.
class ProtectedKeyStore
{
public:
    static const QString settingsGroup;
    static const QString settingsKey;
    static const QString protectedPrefix;

    explicit ProtectedKeyStore(std::unique_ptr<DataProtector> protector = DataProtector::forCurrentUser());

    // The stored key, or fallback when none is stored or the sealed value does not open.
    QString load(const QString &fallback) const;
    // Stores the key sealed; when sealing fails nothing is written.
    void store(const QString &key);

    // The key of a value in the plain form: Base64 decoded (characters outside Base64 are
    // skipped), read as UTF-8 up to the first zero byte.
    static QString fromPlainForm(const QString &stored);

private:
    std::unique_ptr<DataProtector> m_protector;
};
