/*
 * Returns the platform's protector: DPAPI on Windows, otherwise AES-256-GCM with keyFileName in
 * the application-data folder.
 */
#include "dataprotector.h"

#ifdef Q_OS_WIN
#include "dpapiprotector.h"
#else
#include "aesgcmprotector.h"
#include "globalutility.h"
#endif

std::unique_ptr<DataProtector> DataProtector::forCurrentUser()
{
#ifdef Q_OS_WIN
    return std::make_unique<DpapiProtector>();
#else
    return std::make_unique<AesGcmProtector>(GlobalUtility::appDataPath() + QStringLiteral("/") + AesGcmProtector::keyFileName);
#endif
}
