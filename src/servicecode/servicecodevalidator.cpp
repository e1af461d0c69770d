#include "servicecodevalidator.h"

#include "pelkowarrantycode.h"

#include <QRegExpValidator>

ServiceCodeValidator::ServiceCodeValidator(const PelkoWarrantyCode *decoder, QObject *parent)
    : QValidator(parent)
    , m_decoder(decoder)
{
}

QValidator::State ServiceCodeValidator::validate(QString &input, int &pos) const
{
    if (input.isEmpty())
        return Acceptable;
    const QRegExpValidator byFirst(m_decoder->expressionFor(input));
    const State state = byFirst.validate(input, pos);
    // One character is what typing into the empty field leaves, whatever it switches to;
    // its expression says only whether it is a whole code already.
    if (input.size() == 1 && state == Invalid)
        return Intermediate;
    return state;
}
