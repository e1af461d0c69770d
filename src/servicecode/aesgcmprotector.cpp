/*
 * Seals and opens byte arrays with OpenSSL's AES-256-GCM, using a key read from a file the first
 * time protect or unprotect needs it. ensureKey uses the cached key, or reads the file, or
 * replaces a missing or wrong-size file with a new random owner-only key and then reads that back,
 * so m_key always comes from the file's content. protect writes the format byte, a fresh nonce,
 * the cipher text and the tag; unprotect splits that same layout. A wrong tag, key or associated
 * data makes the final decrypt step fail. The key is wiped from memory on destruction and after a
 * wrong-size read.
 */
#include "aesgcmprotector.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// 32 bytes gives AES-256; 12 bytes is GCM's default IV length, so no IV length is set on the
// context; 16 bytes is the full tag.
const int kKeySize = 32;
const int kNonceSize = 12;
const int kTagSize = 16;
const char kFormat = '\x01';
// Binds every sealed value to this use, so that it cannot pass for another kind of data.
const QByteArray kAssociatedData = QByteArrayLiteral("PELKO Tools protected value");

// Frees the cipher context on every early return of protect and unprotect.
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

uchar *bytes(QByteArray &array) { return reinterpret_cast<uchar *>(array.data()); }
const uchar *bytes(const QByteArray &array) { return reinterpret_cast<const uchar *>(array.constData()); }
}

const QString AesGcmProtector::keyFileName = QStringLiteral("protection.key");

AesGcmProtector::AesGcmProtector(const QString &keyFilePath)
    : m_keyFilePath(keyFilePath)
{
}

AesGcmProtector::~AesGcmProtector()
{
    if (!m_key.isEmpty())
        OPENSSL_cleanse(m_key.data(), size_t(m_key.size()));
}

QByteArray AesGcmProtector::protect(const QByteArray &plain)
{
    if (!ensureKey())
        return QByteArray();
    QByteArray nonce(kNonceSize, '\0');
    // A new random nonce for every call, since reusing a nonce under the same GCM key breaks its
    // secrecy.
    if (RAND_bytes(bytes(nonce), kNonceSize) != 1)
        return QByteArray();

    CipherContext ctx(EVP_CIPHER_CTX_new());
    // GCM output is as long as its input, so plain.size() bytes are enough; the tag is fetched
    // separately below.
    QByteArray cipherText(plain.size() + kTagSize, '\0');
    int length = 0;
    int finalLength = 0;
    // The associated data is passed with a null output buffer, so it is authenticated but not
    // encrypted; unprotect must pass exactly the same bytes.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(m_key), bytes(nonce)) != 1
        || EVP_EncryptUpdate(ctx.get(), nullptr, &length, bytes(kAssociatedData), kAssociatedData.size()) != 1
        || EVP_EncryptUpdate(ctx.get(), bytes(cipherText), &length, bytes(plain), plain.size()) != 1
        || EVP_EncryptFinal_ex(ctx.get(), bytes(cipherText) + length, &finalLength) != 1)
        return QByteArray();
    cipherText.resize(length + finalLength);
    QByteArray tag(kTagSize, '\0');
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) != 1)
        return QByteArray();
    // Example: a 5-byte plain seals to 1 + 12 + 5 + 16 = 34 bytes.
    return kFormat + nonce + cipherText + tag;
}

bool AesGcmProtector::unprotect(const QByteArray &sealed, QByteArray *plain)
{
    // An empty plain seals to exactly 29 bytes, the smallest valid input; checking size and format
    // before ensureKey means damaged input never creates a key file.
    if (sealed.size() < 1 + kNonceSize + kTagSize || sealed.at(0) != kFormat || !ensureKey())
        return false;
    const QByteArray nonce = sealed.mid(1, kNonceSize);
    // For a 34-byte sealed value, this takes 34 - 1 - 12 - 16 = 5 cipher bytes starting at offset
    // 13.
    const QByteArray cipherText = sealed.mid(1 + kNonceSize, sealed.size() - 1 - kNonceSize - kTagSize);
    QByteArray tag = sealed.right(kTagSize);

    CipherContext ctx(EVP_CIPHER_CTX_new());
    QByteArray opened(cipherText.size() + kTagSize, '\0');
    int length = 0;
    int finalLength = 0;
    // The expected tag is set before the final step, which checks it; on a mismatch false is
    // returned and *plain is left unchanged.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(m_key), bytes(nonce)) != 1
        || EVP_DecryptUpdate(ctx.get(), nullptr, &length, bytes(kAssociatedData), kAssociatedData.size()) != 1
        || EVP_DecryptUpdate(ctx.get(), bytes(opened), &length, bytes(cipherText), cipherText.size()) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), bytes(opened) + length, &finalLength) != 1)
        return false;
    opened.resize(length + finalLength);
    *plain = opened;
    return true;
}

bool AesGcmProtector::ensureKey()
{
    if (m_key.size() == kKeySize)
        return true;
    if (readKeyFile())
        return true;
    const QFileInfo info(m_keyFilePath);
    // A key file that exists but cannot be read is left in place and sealing fails, rather than
    // the file being replaced by a new key.
    if (info.exists() && !info.isReadable())
        return false;
    // A key file that is missing or holds no key cannot open anything sealed before:
    // start over with a new one.
    QFile::remove(m_keyFilePath);
    return createKeyFile() && readKeyFile();
}

bool AesGcmProtector::readKeyFile()
{
    QFile file(m_keyFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reads one byte more than the key size, so a longer file shows up as wrong: 33 bytes read is
    // not 32, and the file is rejected.
    m_key = file.read(kKeySize + 1);
    if (m_key.size() != kKeySize) {
        qDebug() << "[AesGcmProtector]" << "(readKeyFile)" << "WARN: key file has the wrong size:" << m_keyFilePath;
        OPENSSL_cleanse(m_key.data(), size_t(m_key.size()));
        m_key.clear();
        return false;
    }
    // Only the owner may read the key, even if someone widened the file's mode.
    ::chmod(QFile::encodeName(m_keyFilePath).constData(), S_IRUSR | S_IWUSR);
    return true;
}

bool AesGcmProtector::createKeyFile()
{
    // If the folder cannot be made, the open below fails and false is returned.
    QDir().mkpath(QFileInfo(m_keyFilePath).absolutePath());
    std::array<uchar, kKeySize> key;
    if (RAND_bytes(key.data(), kKeySize) != 1)
        return false;
    // Created with mode 0600 from the start, so that the key is never readable by others.
    const int fd = ::open(QFile::encodeName(m_keyFilePath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        qDebug() << "[AesGcmProtector]" << "(createKeyFile)" << "ERROR: cannot create key file:" << m_keyFilePath;
        return false;
    }
    // fchmod sets exactly 0600 whatever the umask did to the create mode; a short write counts as
    // failure.
    bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && ::write(fd, key.data(), key.size()) == kKeySize;
    // close runs even after a failed write, so the descriptor is never leaked.
    written = ::close(fd) == 0 && written;
    OPENSSL_cleanse(key.data(), key.size());
    if (!written) {
        qDebug() << "[AesGcmProtector]" << "(createKeyFile)" << "ERROR: cannot write key file:" << m_keyFilePath;
        // A partly written file is removed so that a later O_EXCL create can succeed.
        QFile::remove(m_keyFilePath);
    }
    return written;
}
