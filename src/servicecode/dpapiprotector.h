#pragma once

#include "dataprotector.h"

// Windows only: seals values with the data protection of the user's account
// (CryptProtectData / CryptUnprotectData), so no key of our own is kept.
class DpapiProtector : public DataProtector
{
public:
    QByteArray protect(const QByteArray &plain) override;
    bool unprotect(const QByteArray &sealed, QByteArray *plain) override;
};
