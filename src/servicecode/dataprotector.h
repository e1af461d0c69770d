#pragma once

#include <QByteArray>

#include <memory>

// Seals small secrets for the current user account, so that a stored value is of no use
// to someone who copies the settings store. Windows uses the account's data protection;
// other platforms use AES-256-GCM under a random key file that only the user can read.
class DataProtector
{
public:
    virtual ~DataProtector() = default;

    // The sealed form of plain, or an empty array when sealing failed.
    virtual QByteArray protect(const QByteArray &plain) = 0;
    // Opens a sealed value; false when it is damaged or was sealed for someone else.
    virtual bool unprotect(const QByteArray &sealed, QByteArray *plain) = 0;

    // The platform's protector for the current user.
    static std::unique_ptr<DataProtector> forCurrentUser();
};
