/*
 * Reads and writes the decoder's key in QSettings and picks the format by the stored text's
 * prefix. load returns the fallback when the entry is missing or a sealed value does not open, and
 * reads an unprefixed value as the plain form; store writes only a value that was sealed.
 */
#include "protectedkeystore.h"

#include <QDebug>
#include <QSettings>

const QString ProtectedKeyStore::settingsGroup = QStringLiteral("PWarrantyCode");
const QString ProtectedKeyStore::settingsKey = QStringLiteral("lastUsedKey");
// ':' is no Base64 character, so no plain value can start like this.
const QString ProtectedKeyStore::protectedPrefix = QStringLiteral("protected:");

ProtectedKeyStore::ProtectedKeyStore(std::unique_ptr<DataProtector> protector)
    : m_protector(std::move(protector))
{
}

QString ProtectedKeyStore::load(const QString &fallback) const
{
    QSettings settings;
    settings.beginGroup(settingsGroup);
    if (!settings.contains(settingsKey))
        return fallback;
    const QString stored = settings.value(settingsKey).toString();
    if (!stored.startsWith(protectedPrefix))
        return fromPlainForm(stored);

    const QByteArray sealed = QByteArray::fromBase64(stored.mid(protectedPrefix.size()).toLatin1());
    QByteArray plain;
    // A sealed value with no protector to open it counts as unopenable.
    if (!m_protector || !m_protector->unprotect(sealed, &plain)) {
        qDebug() << "[ProtectedKeyStore]" << "(load)" << "WARN: the stored key cannot be opened; using the default key";
        return fallback;
    }
    return QString::fromUtf8(plain);
}

void ProtectedKeyStore::store(const QString &key)
{
    const QByteArray sealed = m_protector ? m_protector->protect(key.toUtf8()) : QByteArray();
    // An empty sealed value, from a missing protector or a failed seal, stops the write and leaves
    // any earlier entry in place.
    if (sealed.isEmpty()) {
        // Never fall back to storing the key in the clear.
        qDebug() << "[ProtectedKeyStore]" << "(store)" << "ERROR: the key could not be sealed; not stored";
        return;
    }
    QSettings settings;
    settings.beginGroup(settingsGroup);
    settings.setValue(settingsKey, protectedPrefix + QString::fromLatin1(sealed.toBase64()));
}

QString ProtectedKeyStore::fromPlainForm(const QString &stored)
{
    QByteArray bytes = QByteArray::fromBase64(stored.toLatin1());
    // Bytes after the first zero are dropped, so a padded value yields the key alone.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}
