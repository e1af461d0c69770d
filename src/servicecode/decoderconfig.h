#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The values of the service-code decoder that belong to a build or an installation rather
// than to the code: the default key and the four check-character weights. The build gives
// them; a "decoder.ini" beside the executable, then one in the application-data folder,
// may override either (a value that is not valid is ignored).
class DecoderConfig
{
public:
    enum WeightIndex { WEIGHT_DATE, WEIGHT_VIN, WEIGHT_FLAGS, WEIGHT_AMOUNTS, WEIGHT_COUNT };
    using Weights = std::array<double, WEIGHT_COUNT>;

    QString defaultKey;
    Weights weights {};

    // The build's values.
    static DecoderConfig builtIn();
    // The build's values with the overrides of every decoder.ini of iniSearchPaths().
    static DecoderConfig load();
    // Where decoder.ini is looked for, in the order its values are applied.
    static QStringList iniSearchPaths();

    // Applies the values of one ini file; a missing file changes nothing.
    void applyIniFile(const QString &path);

    // 12 characters, capital letters and exactly one underscore.
    static bool isValidDefaultKey(const QString &key);
    // Four numbers from 0 to 1e6 separated by commas (date, VIN, flags, amounts).
    static bool parseWeights(const QString &text, Weights *weights);
};
