/*
 * Wraps the application clipboard taken at construction; writes go to the normal clipboard, reads
 * come from the primary selection.
 */
#include "pelkoclipboard.h"

#include <QClipboard>
#include <QGuiApplication>

PelkoClipboard::PelkoClipboard(QObject *parent)
    : QObject(parent)
    , m_clipboard(QGuiApplication::clipboard())
{
}

void PelkoClipboard::copyToClipboard(const QString &text)
{
    m_clipboard->setText(text, QClipboard::Clipboard);
}

QString PelkoClipboard::selectionText() const
{
    return m_clipboard->text(QClipboard::Selection);
}
