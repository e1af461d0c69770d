/*
 * Builds the decoder's settings in layers: the build's default key and check weights, then each
 * decoder.ini in iniSearchPaths order. A later file overrides an earlier one entry by entry. Each
 * entry is checked on its own; an invalid entry logs a warning and keeps the value from the layer
 * before.
 */
#include "decoderconfig.h"

#include "decoderbuildconfig.h"
#include "globalutility.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <cmath>

namespace {
const QString kIniFileName = QStringLiteral("decoder.ini");
const QString kDefaultKeyEntry = QStringLiteral("Decoder/DefaultKey");
const QString kCheckWeightsEntry = QStringLiteral("Decoder/CheckWeights");
// Keeps the weighted sum of the check character well inside the range of a float.
const double kMaxWeight = 1.0e6;

// An unquoted "a,b,c,d" in an ini file reads as a list; either form gives the same text.
QString iniText(const QVariant &value)
{
    // A plain string becomes a one-element list and comes back unchanged; the list a, b, c, d is
    // joined again to "a,b,c,d".
    return value.toStringList().join(QLatin1Char(','));
}
}

DecoderConfig DecoderConfig::builtIn()
{
    DecoderConfig config;
    config.defaultKey = QStringLiteral(PELKO_DEFAULT_KEY);
    // parseWeights writes only on success, so build weights that fail to parse leave weights all
    // zero.
    parseWeights(QStringLiteral(PELKO_CHECK_WEIGHTS), &config.weights);
    return config;
}

DecoderConfig DecoderConfig::load()
{
    DecoderConfig config = builtIn();
    // The executable's folder is applied first, so the application-data file wins for any entry
    // both files set.
    for (const QString &path : iniSearchPaths())
        config.applyIniFile(path);
    return config;
}

QStringList DecoderConfig::iniSearchPaths()
{
    QStringList paths;
    // applicationDirPath needs an application object; without one, only the application-data path
    // is searched.
    if (QCoreApplication::instance())
        paths << QCoreApplication::applicationDirPath() + QLatin1Char('/') + kIniFileName;
    paths << GlobalUtility::appDataPath() + QLatin1Char('/') + kIniFileName;
    return paths;
}

void DecoderConfig::applyIniFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return;
    QSettings ini(path, QSettings::IniFormat);
    qDebug() << "[DecoderConfig]" << "(applyIniFile)" << "Reading" << path;

    if (ini.contains(kDefaultKeyEntry)) {
        const QString key = ini.value(kDefaultKeyEntry).toString();
        // The key itself is never logged.
        if (isValidDefaultKey(key))
            defaultKey = key;
        else
            qDebug() << "[DecoderConfig]" << "(applyIniFile)" << "WARN: DefaultKey is not 12 capital letters with one underscore; ignored";
    }
    if (ini.contains(kCheckWeightsEntry)) {
        Weights parsed;
        // Parsed into a local first, so a rejected entry leaves the current weights untouched.
        if (parseWeights(iniText(ini.value(kCheckWeightsEntry)), &parsed))
            weights = parsed;
        else
            qDebug() << "[DecoderConfig]" << "(applyIniFile)" << "WARN: CheckWeights is not four non-negative numbers; ignored";
    }
}

bool DecoderConfig::isValidDefaultKey(const QString &key)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z_]{12}$"));
    // "ABCDE_FGHIJK" passes; "ABCDEFGHIJKL" (no underscore) and "AB_CD_EFGHIJ" (two) match the
    // pattern but fail the count.
    return pattern.match(key).hasMatch() && key.count(QLatin1Char('_')) == 1;
}

bool DecoderConfig::parseWeights(const QString &text, Weights *weights)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // Exactly four parts: "1,2,3" gives three and "1,2,3,4," gives five, so both are rejected.
    if (parts.size() != WEIGHT_COUNT)
        return false;
    Weights parsed;
    for (int i = 0; i < WEIGHT_COUNT; ++i) {
        bool ok = false;
        parsed[i] = parts.at(i).trimmed().toDouble(&ok);
        // The negated range test also rejects NaN, since every comparison with NaN is false;
        // trimmed() lets " 2.5" parse.
        if (!ok || !(parsed[i] >= 0.0 && parsed[i] <= kMaxWeight))
            return false;
    }
    *weights = parsed;
    return true;
}
