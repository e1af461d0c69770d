/*
 * Drives PelkoWarrantyCode with codes built by ServiceCodeEncoder from the built-in weights. Tests
 * cover decoding, error codes, the key shift, base-32 reading, check-character rounding, the
 * field's regular expressions and validator, and key persistence. Each decode is observed through
 * spies on both result signals, so exactly one answer per call can be required. init clears the
 * stored key before every test, so persisted keys do not carry over between tests.
 */
#include "appstartup.h"
#include "globalutility.h"
#include "pelkowarrantycode.h"
#include "protectedkeystore.h"
#include "servicecodeencoder.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QValidator>
#include <QtTest>

#include <memory>

namespace {
// Inputs for one code: date value, VIN tail, flags symbol value and the two amounts.
struct Fields {
    int date;
    QString vin;
    int flags;
    int recovered;
    int charged;
};

// One decode with its single answer.
struct Answer {
    // Taken from the first decodedData signal; stays null when none came.
    PelkoWarrantyCodeData *record = nullptr;
    // First argument of the first decodeError signal, 0 when none came.
    int error = 0;
    // Count of both signals together; a correct decode gives exactly 1.
    int answers = 0;
};
}
Q_DECLARE_METATYPE(Fields)

class TestPelkoWarrantyCode : public QObject
{
    Q_OBJECT

private:
    DecoderConfig m_config = DecoderConfig::builtIn();
    // Declared after m_config, so it is built from the weights already loaded.
    ServiceCodeEncoder m_encoder {m_config.weights};

    Answer decode(PelkoWarrantyCode &decoder, const QString &code, const QString &key)
    {
        // Spies must exist before decodeCode, because the signals are emitted during the call.
        QSignalSpy decoded(&decoder, &PelkoWarrantyCode::decodedData);
        QSignalSpy failed(&decoder, &PelkoWarrantyCode::decodeError);
        decoder.decodeCode(code, key);
        Answer answer;
        answer.answers = decoded.count() + failed.count();
        if (!decoded.isEmpty())
            answer.record = decoded.first().first().value<PelkoWarrantyCodeData *>();
        if (!failed.isEmpty())
            answer.error = failed.first().first().toInt();
        return answer;
    }

    QString encode(const Fields &f, const QString &key) const
    {
        return m_encoder.encode(f.date, f.vin, f.flags, f.recovered, f.charged, key);
    }

    static QString recordText(const PelkoWarrantyCodeData *r)
    {
        if (!r)
            return QStringLiteral("<no record>");
        return QStringList {r->version(), r->date(), r->vin(), QString::number(r->serviceType()),
                            QString::number(r->refrigerantType()), QString::number(r->recovered()),
                            QString::number(r->charged())}
            .join(QLatin1Char('|'));
    }

    static void clearStoredKey()
    {
        QSettings settings;
        // Removing the whole group brings the decoder back to the default key as last-used key.
        settings.remove(ProtectedKeyStore::settingsGroup);
        settings.sync();
    }

private Q_SLOTS:
    void initTestCase()
    {
        AppStartup::setIdentity();
        // defaultKeyFromDecoderIni writes its ini into this folder.
        QVERIFY(QDir().mkpath(GlobalUtility::appDataPath()));
    }

    // Runs before every test, so a key stored by one test never reaches the next.
    void init() { clearStoredKey(); }

    void roundTrip_data()
    {
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("date");

        // Date values read as YYMMDD and show as MM/DD/20YY. Month 13 gives an empty date text.
        const QList<QPair<int, QString>> dates = {{240610, "06/10/2024"}, {101, "01/01/2000"}, {991231, "12/31/2099"},
                                                  {240229, "02/29/2024"}, {50610, "06/10/2005"}, {241331, ""}};
        const QStringList vins = {"4B7KX", "00000", "YYYYY", "A1C3E", "WXY09"};
        // 32767 is the largest value three symbols hold (32^3 - 1).
        const QList<int> amounts = {0, 32767, 1250, 1, 31, 1024};
        const QStringList keys = {"K", m_config.defaultKey, "ABCDEFGHIJKLMNOPQRST", "Schlüssel_ÄÖ€"};
        // One row per flags value; each list cycles with its own period. Example: flags 7 takes
        // date 101, VIN "YYYYY", amounts 32767 and 1250, and the fourth key.
        for (int flags = 0; flags < 32; ++flags) {
            const auto &date = dates.at(flags % dates.size());
            const Fields f {date.first, vins.at(flags % vins.size()), flags, amounts.at(flags % amounts.size()),
                            amounts.at((flags + 1) % amounts.size())};
            const QString &key = keys.at(flags % keys.size());
            QTest::addRow("flags %d, key of %d", flags, int(key.size())) << f << key << date.second;
        }
    }

    void roundTrip()
    {
        QFETCH(Fields, fields);
        QFETCH(QString, key);
        QFETCH(QString, date);

        PelkoWarrantyCode decoder(m_config, nullptr);
        const QString code = encode(fields, key);
        QCOMPARE(code.size(), 18);
        const Answer answer = decode(decoder, code, key);
        QCOMPARE(answer.answers, 1);
        QVERIFY2(answer.record, qPrintable(QStringLiteral("error %1 for %2").arg(answer.error).arg(code)));
        // The record is parented to the decoder, which owns it.
        QCOMPARE(answer.record->parent(), &decoder);
        QCOMPARE(answer.record->version(), QStringLiteral("0"));
        QCOMPARE(answer.record->date(), date);
        QCOMPARE(answer.record->vin(), fields.vin);
        QCOMPARE(answer.record->serviceType(), fields.flags);
        // Both fields are expected to carry the same flags value.
        QCOMPARE(answer.record->refrigerantType(), fields.flags);
        QCOMPARE(answer.record->recovered(), double(fields.recovered));
        QCOMPARE(answer.record->charged(), double(fields.charged));

        // Characters after the 18th do not count.
        const Answer longer = decode(decoder, code + QStringLiteral("7QZ  x"), key);
        QCOMPARE(recordText(longer.record), recordText(answer.record));
        // Each answer is a new record.
        QVERIFY(longer.record != answer.record);
    }

    void keyShift()
    {
        PelkoWarrantyCode decoder(m_config, nullptr);
        const Fields f {240610, "4B7KX", 13, 1250, 1180};

        // Only the first 17 key characters are used: the body has 17 symbols.
        const QString longKey = QStringLiteral("ABCDEFGHJKLMNPRSTUVWXY");
        const QString code = encode(f, longKey.left(17));
        // With a 22-character key the body's 17 symbols use only key characters 0 to 16, so both
        // decodes must agree.
        QCOMPARE(recordText(decode(decoder, code, longKey).record), recordText(decode(decoder, code, longKey.left(17)).record));
        QVERIFY(decode(decoder, code, longKey).record);

        // A one-character key shifts every symbol by its code value: 'B' is 66 = 2 mod 32.
        const QString plain = ServiceCodeEncoder::plainFields(f.date, f.vin, f.flags, f.recovered, f.charged);
        const QString shifted = encode(f, QStringLiteral("B"));
        // Stops at 16, leaving out the check character, which is enciphered from a different plain
        // symbol.
        for (int j = 0; j < 16; ++j)
            QCOMPARE(ServiceCodeEncoder::alphabet.indexOf(shifted.at(j + 1)),
                     (ServiceCodeEncoder::alphabet.indexOf(plain.at(j)) + 2) % 32);
    }

    void base32Value_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("7AY2 is the date 240610") << "7AY2" << 240610 << true;
        QTest::newRow("D is 13") << "D" << 13 << true;
        // An empty group is valid and worth 0.
        QTest::newRow("empty") << "" << 0 << true;
        // 32^4 - 1, the most a date group can hold.
        QTest::newRow("largest date group") << "YYYY" << 1048575 << true;
        QTest::newRow("largest amount") << "YYY" << 32767 << true;
        QTest::newRow("I is no symbol") << "7AI2" << -1 << false;
        QTest::newRow("lower case is no symbol") << "7aY2" << -1 << false;
        QTest::newRow("punctuation") << "!" << -1 << false;
    }

    void base32Value()
    {
        QFETCH(QString, group);
        QFETCH(int, value);
        QFETCH(bool, ok);
        PelkoWarrantyCode decoder(m_config, nullptr);
        // Starts opposite to the expected flag, so the call must set it either way.
        bool result = !ok;
        QCOMPARE(decoder.base32Value(group, &result), value);
        QCOMPARE(result, ok);
    }

    void errors_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("error");

        const QString key = m_config.defaultKey;
        const QString good = encode({240610, "4B7KX", 13, 1250, 1180}, key);
        const QString body = good.mid(1);
        // Error 1 for a missing or non-'0' first character, including a blank or lower-case
        // letter.
        QTest::newRow("empty code") << "" << key << 1;
        QTest::newRow("version 5") << "5" + body << key << 1;
        QTest::newRow("version A") << "A" + body << key << 1;
        QTest::newRow("version a") << "a" + body << key << 1;
        QTest::newRow("version G, no hex digit") << "G" + body << key << 1;
        QTest::newRow("blank first") << " " + good << key << 1;
        // Error 2 for a body that is too short, an empty key, or a failed check character.
        QTest::newRow("version only") << "0" << key << 2;
        QTest::newRow("16 body characters") << good.left(17) << key << 2;
        QTest::newRow("16 body characters, other key") << good.left(17) << "Z" << 2;
        QTest::newRow("empty key") << good << "" << 2;
        // One check symbol lets about one wrong key in 32 through; take the first of a few
        // that the check character refuses.
        for (QChar last : QStringLiteral("ABCDEFGH")) {
            const QString other = QStringLiteral("PELKO_OTHER") + last;
            const QString plain = ServiceCodeEncoder::decipher(body, other);
            if (m_encoder.checkCharacter(plain.left(16)) != plain.mid(16)) {
                QTest::newRow("other key") << good << other << 2;
                break;
            }
        }

        // One changed symbol in any group is caught by the check character.
        for (int pos : {1, 7, 10, 12, 17}) {
            QString changed = good;
            const int index = ServiceCodeEncoder::alphabet.indexOf(good.at(pos));
            // Shifting a cipher symbol by one shifts its plain symbol by one as well.
            changed[pos] = ServiceCodeEncoder::alphabet.at((index + 1) % 32);
            QTest::addRow("symbol %d changed", pos + 1) << changed << key << 2;
        }
    }

    void errors()
    {
        QFETCH(QString, code);
        QFETCH(QString, key);
        QFETCH(int, error);
        PelkoWarrantyCode decoder(m_config, nullptr);
        const Answer answer = decode(decoder, code, key);
        QCOMPARE(answer.answers, 1);
        QCOMPARE(answer.error, error);
        QVERIFY(!answer.record);
        // A failed decode leaves no record behind.
        QVERIFY(decoder.findChildren<PelkoWarrantyCodeData *>().isEmpty());
    }

    // A symbol that is not in the alphabet (a lower-case letter) counts as index -1 before
    // the shift, the same as 'Y' (31): the decoder does not upper-case, the page does.
    void lowerCaseBody()
    {
        PelkoWarrantyCode decoder(m_config, nullptr);
        const QString key = m_config.defaultKey;
        const QString good = encode({240610, "4B7KX", 13, 1250, 1180}, key);
        for (int j = 0; j < 17; ++j) {
            // Skips digits, and 'Y', whose replacement would change nothing.
            if (!good.at(j + 1).isLetter() || good.at(j + 1) == QLatin1Char('Y'))
                continue;
            QString lower = good;
            lower[j + 1] = good.at(j + 1).toLower();
            QString asY = good;
            asY[j + 1] = QLatin1Char('Y');
            const Answer lowerAnswer = decode(decoder, lower, key);
            const Answer yAnswer = decode(decoder, asY, key);
            QCOMPARE(lowerAnswer.error, yAnswer.error);
            QCOMPARE(recordText(lowerAnswer.record), recordText(yAnswer.record));
            // The lower-cased code must decode differently from the original, so the -1 index
            // really took effect.
            QVERIFY(recordText(lowerAnswer.record) != recordText(decode(decoder, good, key).record));
        }

        // A code whose cipher text holds a 'Y' decodes the same with 'y' there.
        for (QChar c : ServiceCodeEncoder::alphabet) {
            const QString vin = QString(c) + QStringLiteral("B7KX");
            const QString code = encode({240610, vin, 13, 1250, 1180}, key);
            if (code.at(5) != QLatin1Char('Y'))
                continue;
            QString lower = code;
            lower[5] = QLatin1Char('y');
            const Answer answer = decode(decoder, lower, key);
            QVERIFY(answer.record);
            QCOMPARE(answer.record->vin(), vin);
            return;
        }
        QFAIL("no VIN gives a 'Y' in the cipher text");
    }

    void checkCharacterLength_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::newRow("empty") << "";
        QTest::newRow("15 symbols") << "000000000000000";
        QTest::newRow("17 symbols") << "00000000000000000";
    }

    void checkCharacterLength()
    {
        QFETCH(QString, plain);
        PelkoWarrantyCode decoder(m_config, nullptr);
        // Any length other than 16 gives an empty check character.
        QCOMPARE(decoder.checkCharacter(plain), QString());
    }

    // The check character's roundings (float sums, double products, the float steps) give
    // other symbols than a plain double or float computation for some bodies; the decoder
    // must follow the format's order. The test searches such bodies for a few weight sets.
    void checkCharacterRoundingOrder_data()
    {
        QTest::addColumn<QVector<double>>("weights");
        QTest::addColumn<QString>("plain");

        QList<DecoderConfig::Weights> weightSets = {{0.37, 0.61, 1.13, 0.29}, {0.1, 0.2, 0.3, 0.7}, {1.7, 0.35, 2.15, 0.45}};
        // The configured weights go first unless they are already among the fixed sets.
        if (!weightSets.contains(m_config.weights))
            weightSets.prepend(m_config.weights);
        for (const DecoderConfig::Weights &weights : weightSets) {
            const ServiceCodeEncoder encoder(weights);
            int allDoubleHits = 0;
            int allFloatHits = 0;
            // The sums stop at 124, 155, 31 and 186, the largest each group can reach (4, 5, 1 and
            // 6 symbols of 31). The outer loops stop once each wrong variant has three differing
            // bodies.
            for (int d = 0; d <= 124 && (allDoubleHits < 3 || allFloatHits < 3); d += 3) {
                for (int v = 0; v <= 155 && (allDoubleHits < 3 || allFloatHits < 3); v += 7) {
                    for (int f = 0; f < 32; f += 5) {
                        for (int a = 0; a <= 186; a += 11) {
                            const QString plain = plainWithSums(d, v, f, a);
                            const QString expected = encoder.checkCharacter(plain);
                            const bool doubleDiffers = expected != encoder.allDoubleCheckCharacter(plain);
                            const bool floatDiffers = expected != encoder.allFloatCheckCharacter(plain);
                            // A body is kept only while a variant that differs on it still lacks
                            // three hits.
                            if ((doubleDiffers && allDoubleHits < 3) || (floatDiffers && allFloatHits < 3)) {
                                allDoubleHits += doubleDiffers;
                                allFloatHits += floatDiffers;
                                QTest::addRow("%g,%g,%g,%g: %s", weights[0], weights[1], weights[2], weights[3],
                                              qPrintable(plain))
                                    << QVector<double>(weights.begin(), weights.end()) << plain;
                            }
                        }
                    }
                }
            }
        }
    }

    void checkCharacterRoundingOrder()
    {
        QFETCH(QVector<double>, weights);
        QFETCH(QString, plain);
        DecoderConfig config = m_config;
        // Overwrites the four weights of a copy of the configuration, leaving its key as it was.
        std::copy(weights.begin(), weights.end(), config.weights.begin());
        const ServiceCodeEncoder encoder(config.weights);
        PelkoWarrantyCode decoder(config, nullptr);

        const QString expected = encoder.checkCharacter(plain);
        QCOMPARE(decoder.checkCharacter(plain), expected);

        // A code that carries a check character computed the other way is refused.
        const QString key = QStringLiteral("K");
        // The code is built by hand so that the check character can be swapped below.
        const QString good = QStringLiteral("0") + ServiceCodeEncoder::encipher(plain + expected, key);
        QVERIFY(decode(decoder, good, key).record);
        for (const QString &wrong : {encoder.allDoubleCheckCharacter(plain), encoder.allFloatCheckCharacter(plain)}) {
            // Only variants that differ here are tried; a code carrying one must fail with error
            // 2.
            if (wrong != expected)
                QCOMPARE(decode(decoder, QStringLiteral("0") + ServiceCodeEncoder::encipher(plain + wrong, key), key).error, 2);
        }
    }

    void fieldChanged_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("emitted");
        // Version 0 needs 18 alphabet symbols in either case, optionally followed by blanks, or an
        // empty text.
        const QString code = QStringLiteral("([0-9ABCDEFGHJKLMNPRSTUVWXYabcdefghjklmnprstuvwxy]{18}\\s*|^$)");
        // Other hexadecimal versions: a digit, then one character that is neither digit nor
        // letter, at the end.
        const QString other = QStringLiteral("\\d[^0-9A-Za-z]$");
        // The decoder starts each row from the version-0 expression.
        QTest::newRow("empty changes nothing") << "" << code << 0;
        // Switching to the same expression still signals once.
        QTest::newRow("0 again still signals") << "0" << code << 1;
        QTest::newRow("7: other version") << "7" << other << 1;
        QTest::newRow("a: other version") << "a" << other << 1;
        QTest::newRow("F: other version") << "F" << other << 1;
        // A character that is not a hexadecimal digit switches to any text.
        QTest::newRow("Z: any text") << "Z" << ".*" << 1;
        QTest::newRow("blank: any text") << " " << ".*" << 1;
        // Only one-character texts switch the expression; longer ones keep it.
        QTest::newRow("00 changes nothing") << "00" << code << 0;
        QTest::newRow("7X changes nothing") << "7X" << code << 0;
        QTest::newRow("whole code changes nothing") << "0ABCDEFGHJKLMNPRST" << code << 0;
    }

    void fieldChanged()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(int, emitted);
        PelkoWarrantyCode decoder(m_config, nullptr);
        // A new decoder starts at any text.
        QCOMPARE(decoder.regexExpr().pattern(), QStringLiteral(".*"));
        // Switched before the spy is made, so that switch is not counted.
        decoder.fieldChanged(QStringLiteral("0"));
        QSignalSpy spy(&decoder, &PelkoWarrantyCode::regexExprChanged);
        decoder.fieldChanged(text);
        QCOMPARE(spy.count(), emitted);
        QCOMPARE(decoder.regexExpr().pattern(), pattern);
        QCOMPARE(decoder.regexExpr().caseSensitivity(), Qt::CaseSensitive);
        QCOMPARE(decoder.regexExpr().patternSyntax(), QRegExp::RegExp);
    }

    // The expression a paste is judged by before it switches the field: the one that its
    // first character alone switches to, told without switching.
    void expressionFor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        const QString code = QStringLiteral("([0-9ABCDEFGHJKLMNPRSTUVWXYabcdefghjklmnprstuvwxy]{18}\\s*|^$)");
        const QString other = QStringLiteral("\\d[^0-9A-Za-z]$");
        // The decoder stands at the expression of other versions.
        QTest::newRow("a whole code") << "0ABCDEFGHJKLMNPRST" << code;
        QTest::newRow("another version and more") << "7X" << other;
        QTest::newRow("lower-case hexadecimal digit") << "a0" << other;
        QTest::newRow("no hexadecimal digit") << "G0ABC" << ".*";
        // An empty text gives the expression currently held.
        QTest::newRow("empty: the current one") << "" << other;
    }

    void expressionFor()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        PelkoWarrantyCode decoder(m_config, nullptr);
        decoder.fieldChanged(QStringLiteral("7"));
        QSignalSpy spy(&decoder, &PelkoWarrantyCode::regexExprChanged);
        const QRegExp expression = decoder.expressionFor(text);
        QCOMPARE(expression.pattern(), pattern);
        QCOMPARE(expression.caseSensitivity(), Qt::CaseSensitive);
        QCOMPARE(expression.patternSyntax(), QRegExp::RegExp);
        // Asking neither emits a signal nor changes the held expression.
        QCOMPARE(spy.count(), 0);
        QCOMPARE(decoder.regexExpr().pattern(), QStringLiteral("\\d[^0-9A-Za-z]$"));
    }

    // The code field's validator judges each text by its own first character, whatever
    // expression the decoder holds: as typing the text into the empty field would.
    void codeValidator_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        const int acceptable = QValidator::Acceptable, intermediate = QValidator::Intermediate,
                  invalid = QValidator::Invalid;
        const QString code = QStringLiteral("0ABCDEFGHJK1234567");
        // held is the expression set first, to show the validator ignores it.
        QTest::newRow("empty") << "7" << "" << acceptable;
        QTest::newRow("0 alone") << "Z" << "0" << intermediate;
        QTest::newRow("part of a code") << "Z" << "0AB" << intermediate;
        QTest::newRow("a whole code") << "7" << code << acceptable;
        QTest::newRow("a whole code in lower case, blanks after") << "Z" << code.toLower() + "  " << acceptable;
        // The 18 symbols and blanks must end the text, so one more symbol is invalid.
        QTest::newRow("a symbol too many") << "Z" << code + "X" << invalid;
        QTest::newRow("I after 0") << "Z" << "0I" << invalid;
        QTest::newRow("a sign after 0") << "Z" << "0AB!" << invalid;
        QTest::newRow("another version alone") << "0" << "7" << intermediate;
        QTest::newRow("another version and a sign") << "0" << "7-" << acceptable;
        // After another version's digit only a single non-alphanumeric character fits.
        QTest::newRow("another version and a symbol") << "Z" << "7A" << invalid;
        QTest::newRow("a hexadecimal letter alone") << "Z" << "A" << intermediate;
        QTest::newRow("a hexadecimal letter and a sign") << "Z" << "A-" << invalid;
        // A first character that is not a hexadecimal digit means any text, so anything after it
        // passes.
        QTest::newRow("a sign first") << "0" << "!0ABC IOQ" << acceptable;
        QTest::newRow("a letter first") << "0" << "X" + code << acceptable;
    }

    void codeValidator()
    {
        QFETCH(QString, held);
        QFETCH(QString, text);
        QFETCH(int, state);
        PelkoWarrantyCode decoder(m_config, nullptr);
        decoder.fieldChanged(held);
        const QString before = decoder.regexExpr().pattern();
        QValidator *validator = decoder.codeValidator();
        QVERIFY(validator);
        QString input = text;
        int pos = input.size();
        QCOMPARE(int(validator->validate(input, pos)), state);
        // Validation leaves the text unchanged.
        QCOMPARE(input, text);
        // Judging switches nothing.
        QCOMPARE(decoder.regexExpr().pattern(), before);
    }

    void lastUsedKeyPersists()
    {
        {
            PelkoWarrantyCode decoder(m_config, nullptr);
            QCOMPARE(decoder.defaultKey(), m_config.defaultKey);
            // With the store cleared in init, the last-used key starts as the default key.
            QCOMPARE(decoder.lastUsedKey(), m_config.defaultKey);
            QSignalSpy spy(&decoder, &PelkoWarrantyCode::lastUsedKeyChanged);
            decoder.setLastUsedKey(QStringLiteral("MY_KEY"));
            QCOMPARE(spy.count(), 1);
            QCOMPARE(decoder.lastUsedKey(), QStringLiteral("MY_KEY"));
        }
        // The first decoder is destroyed by now, so this one reads the key from the store.
        PelkoWarrantyCode reloaded(m_config, nullptr);
        QCOMPARE(reloaded.lastUsedKey(), QStringLiteral("MY_KEY"));

        // The same key again neither signals nor writes: a value put into the store
        // behind the decoder's back stays.
        {
            QSettings settings;
            settings.setValue(ProtectedKeyStore::settingsGroup + "/" + ProtectedKeyStore::settingsKey,
                              QString::fromLatin1(QByteArray("OTHER").toBase64()));
        }
        QSignalSpy spy(&reloaded, &PelkoWarrantyCode::lastUsedKeyChanged);
        reloaded.setLastUsedKey(QStringLiteral("MY_KEY"));
        QCOMPARE(spy.count(), 0);
        // A fresh decoder reads the value written straight into the settings, so the second
        // setLastUsedKey wrote nothing.
        QCOMPARE(PelkoWarrantyCode(m_config, nullptr).lastUsedKey(), QStringLiteral("OTHER"));
    }

    void defaultKeyFromDecoderIni()
    {
        const QString ini = GlobalUtility::appDataPath() + QStringLiteral("/decoder.ini");
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Decoder]\nDefaultKey=INSTALL_KEYS\n");
        file.close();
        // The default constructor loads its own configuration, which includes this ini.
        PelkoWarrantyCode decoder;
        // Removed right after construction, before the checks, so a failed check leaves no ini for
        // later tests.
        QFile::remove(ini);
        QCOMPARE(decoder.defaultKey(), QStringLiteral("INSTALL_KEYS"));
        QCOMPARE(decoder.lastUsedKey(), QStringLiteral("INSTALL_KEYS"));
    }

private:
    // 16 plain symbols whose four group sums are the given ones.
    static QString plainWithSums(int date, int vin, int flags, int amounts)
    {
        // Fills greedily, each symbol taking up to 31 of what is left. Example: sum 70 in width 4
        // gives 31, 31, 8, 0, that is "YY80".
        auto group = [](int sum, int width) {
            QString text;
            for (int i = 0; i < width; ++i) {
                const int index = qMin(31, sum);
                text.append(ServiceCodeEncoder::alphabet.at(index));
                sum -= index;
            }
            return text;
        };
        return group(date, 4) + group(vin, 5) + group(flags, 1) + group(amounts, 6);
    }
};

QTEST_GUILESS_MAIN(TestPelkoWarrantyCode)
#include "tst_pelkowarrantycode.moc"
