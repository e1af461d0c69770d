/*
 * Seals and opens byte strings with the Windows data protection calls, both passing the same fixed
 * entropy, so a sealed value opens only with that entropy under the same account. protect returns
 * an empty array on failure, and unprotect returns false and leaves plain untouched.
 */
#include "dpapiprotector.h"

#include <windows.h>
#include <dpapi.h>

namespace {
// Extra entropy that ties the sealed values to this program.
const QByteArray kEntropy = QByteArrayLiteral("PELKO Tools protected value");

DATA_BLOB blobOf(const QByteArray &array)
{
    DATA_BLOB blob;
    blob.cbData = DWORD(array.size());
    // The blob borrows the array's buffer without copying, so the array must outlive every call
    // that reads the blob.
    blob.pbData = reinterpret_cast<BYTE *>(const_cast<char *>(array.constData()));
    return blob;
}
}

QByteArray DpapiProtector::protect(const QByteArray &plain)
{
    DATA_BLOB in = blobOf(plain);
    DATA_BLOB entropy = blobOf(kEntropy);
    DATA_BLOB out = {0, nullptr};
    if (!CryptProtectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return QByteArray();
    const QByteArray sealed(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    LocalFree(out.pbData);
    return sealed;
}

bool DpapiProtector::unprotect(const QByteArray &sealed, QByteArray *plain)
{
    DATA_BLOB in = blobOf(sealed);
    DATA_BLOB entropy = blobOf(kEntropy);
    DATA_BLOB out = {0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    *plain = QByteArray(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    // The plain bytes are copied out first, then the system buffer is wiped before it is freed.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return true;
}
