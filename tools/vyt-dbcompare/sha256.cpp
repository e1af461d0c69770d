/*
 * Implements Sha256 over one of two libraries chosen at build time: Windows CNG (BCrypt),
 * otherwise OpenSSL's EVP interface. In both, m_state holds the library's hash object, which the
 * constructor makes, the copy constructor duplicates and the destructor frees. m_failed sticks
 * once any step fails, so later add calls do nothing and finish skips the library and returns its
 * zero-filled digest. failed() is how a caller tells such a digest apart.
 */
#include "sha256.h"

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <climits>

namespace {

// The provider of the algorithm, opened once for the process; BCrypt's hash objects made
// from it may be used on any thread.
BCRYPT_ALG_HANDLE sha256Provider()
{
    // A function-local static is initialised once, thread-safely, so every hash shares one
    // provider; a failed open stays null for the whole process, and every later constructor then
    // fails.
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        return BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ? handle
                                                                                                         : nullptr;
    }();
    return provider;
}

} // namespace

Sha256::Sha256()
{
    BCRYPT_HASH_HANDLE hash = nullptr;
    const BCRYPT_ALG_HANDLE provider = sha256Provider();
    // With no buffer given, the system keeps the hash object itself.
    m_failed = !provider || !BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0));
    m_state = hash;
}

Sha256::Sha256(const Sha256 &other)
{
    BCRYPT_HASH_HANDLE hash = nullptr;
    // The partial state is duplicated, so the copy and the original can each be finished on their
    // own; a failed original gives a failed copy with a null handle.
    m_failed = other.m_failed
        || !BCRYPT_SUCCESS(BCryptDuplicateHash(static_cast<BCRYPT_HASH_HANDLE>(other.m_state), &hash, nullptr, 0, 0));
    m_state = hash;
}

Sha256::~Sha256()
{
    // A failed constructor or copy can leave the handle null, and a null handle is not passed to
    // BCryptDestroyHash.
    if (m_state)
        BCryptDestroyHash(static_cast<BCRYPT_HASH_HANDLE>(m_state));
}

void Sha256::add(const void *data, size_t size)
{
    // The const_cast is there because BCryptHashData takes a non-const pointer; the data is only
    // read.
    auto *bytes = static_cast<PUCHAR>(const_cast<void *>(data));
    while (!m_failed && size > 0) {
        // BCryptHashData takes a ULONG length, so a buffer longer than ULONG_MAX is fed in parts.
        const ULONG part = static_cast<ULONG>(std::min<size_t>(size, ULONG_MAX));
        m_failed = !BCRYPT_SUCCESS(BCryptHashData(static_cast<BCRYPT_HASH_HANDLE>(m_state), bytes, part, 0));
        bytes += part;
        size -= part;
    }
}

Sha256::Digest Sha256::finish()
{
    Digest digest{};
    if (!m_failed)
        m_failed = !BCRYPT_SUCCESS(BCryptFinishHash(static_cast<BCRYPT_HASH_HANDLE>(m_state), digest.data(),
                                                    static_cast<ULONG>(digest.size()), 0));
    return digest;
}

#else
#include <openssl/evp.h>

namespace {

// The algorithm, looked up once for the process rather than at every digest.
const EVP_MD *sha256Algorithm()
{
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
    // On OpenSSL 3 the fetched algorithm is kept for the process; a failed fetch stays null, and
    // every constructor then fails.
    static EVP_MD *const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return algorithm;
#else
    // Older OpenSSL hands out a built-in static table, so nothing needs to be fetched.
    return EVP_sha256();
#endif
}

} // namespace

Sha256::Sha256()
{
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    const EVP_MD *algorithm = sha256Algorithm();
    m_failed = !context || !algorithm || EVP_DigestInit_ex(context, algorithm, nullptr) != 1;
    // m_state is kept even on failure, so the destructor frees any context that was made.
    m_state = context;
}

Sha256::Sha256(const Sha256 &other)
{
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // The digest state so far is copied into a new context, so both objects go on independently.
    m_failed = other.m_failed || !context
        || EVP_MD_CTX_copy_ex(context, static_cast<const EVP_MD_CTX *>(other.m_state)) != 1;
    m_state = context;
}

Sha256::~Sha256()
{
    // EVP_MD_CTX_free does nothing on null, so a context that was never allocated needs no check.
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX *>(m_state));
}

void Sha256::add(const void *data, size_t size)
{
    if (!m_failed && size > 0)
        m_failed = EVP_DigestUpdate(static_cast<EVP_MD_CTX *>(m_state), data, size) != 1;
}

Sha256::Digest Sha256::finish()
{
    Digest digest{};
    unsigned int length = 0;
    if (!m_failed)
        m_failed = EVP_DigestFinal_ex(static_cast<EVP_MD_CTX *>(m_state), digest.data(), &length) != 1
            || length != digest.size();
    return digest;
}
#endif
