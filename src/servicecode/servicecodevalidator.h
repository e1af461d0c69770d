#pragma once

#include <QValidator>

class PelkoWarrantyCode;

// Judges the code field's text as typing it character by character would: the empty text
// and a single character are let in (the empty field takes any first character), a longer
// text by the expression that its first character selects, as the decoder switches to it
// for a one-character text. It holds no state of its own, so every edit (typing, a paste,
// a cut, undo and redo) is judged by the text it leaves.
class ServiceCodeValidator : public QValidator
{
    Q_OBJECT

public:
    explicit ServiceCodeValidator(const PelkoWarrantyCode *decoder, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

private:
    const PelkoWarrantyCode *m_decoder;
};
