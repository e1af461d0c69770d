/*
 * Filters the events of one target object. While enabled, it holds back any key press or
 * input-method commit whose text is not yet clean and sends the target a copy that carries the
 * cleaned text. That copy goes through the same filter and passes, because its text is already
 * clean.
 */
#include "typingcleaner.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

TypingCleaner::TypingCleaner(QObject *parent)
    : QObject(parent)
{
}

void TypingCleaner::setTarget(QObject *target)
{
    if (m_target == target)
        return;
    // The filter is moved rather than added, so the previous target stops being cleaned.
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = target;
    if (m_target)
        m_target->installEventFilter(this);
    Q_EMIT targetChanged();
}

void TypingCleaner::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Q_EMIT enabledChanged();
}

QString TypingCleaner::cleaned(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            result.append(c);
    }
    // For example, " a b\t" becomes "AB".
    return result.toUpper();
}

bool TypingCleaner::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_enabled || watched != m_target)
        return false;
    if (event->type() == QEvent::KeyPress)
        return cleanKey(watched, event);
    if (event->type() == QEvent::InputMethod)
        return cleanCommit(watched, event);
    return false;
}

bool TypingCleaner::cleanKey(QObject *watched, QEvent *event)
{
    auto *key = static_cast<QKeyEvent *>(event);
    const QString text = key->text();
    // Shortcuts and moves carry no printable text; they pass as they are.
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    const QString clean = cleaned(text);
    // Text that is already clean, such as a capital or a digit, passes untouched; this is also how
    // the raised copy below gets through the filter.
    if (clean == text)
        return false;
    if (clean.isEmpty()) {
        // A blank typed leaves the text as it was, over a selection too.
        key->accept();
        return true;
    }
    QKeyEvent raised(QEvent::KeyPress, key->key(), key->modifiers(), key->nativeScanCode(),
                     key->nativeVirtualKey(), key->nativeModifiers(), clean, key->isAutoRepeat(),
                     ushort(key->count()));
    QCoreApplication::sendEvent(watched, &raised);
    // The accepted state is copied back, so the original event reports what the target did with
    // the copy.
    key->setAccepted(raised.isAccepted());
    return true;
}

bool TypingCleaner::cleanCommit(QObject *watched, QEvent *event)
{
    auto *commit = static_cast<QInputMethodEvent *>(event);
    const QString clean = cleaned(commit->commitString());
    if (clean == commit->commitString())
        return false;
    // The preedit text and its attributes are kept as they are. Only the committed text is
    // cleaned, over the same replacement range, so a commit of "a b" arrives as "AB".
    QInputMethodEvent raised(commit->preeditString(), commit->attributes());
    raised.setCommitString(clean, commit->replacementStart(), commit->replacementLength());
    QCoreApplication::sendEvent(watched, &raised);
    commit->setAccepted(raised.isAccepted());
    return true;
}
