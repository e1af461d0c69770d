#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

// Cleans what the user types into a text item before the item sees it: a typed blank is
// dropped and a lower-case letter arrives as its capital, by key and by an input method's
// commit alike. The item then edits, validates and keeps its undo history exactly as for
// the capital typed, with the cursor after it; writing a cleaned text back afterwards
// would move the cursor to the end and empty the history.
class TypingCleaner : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *target READ target WRITE setTarget NOTIFY targetChanged FINAL)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged FINAL)

public:
    explicit TypingCleaner(QObject *parent = nullptr);

    QObject *target() const { return m_target; }
    void setTarget(QObject *target);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // The text without white space, in capitals.
    static QString cleaned(const QString &text);
    Q_INVOKABLE QString clean(const QString &text) const { return cleaned(text); }

Q_SIGNALS:
    void targetChanged();
    void enabledChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool cleanKey(QObject *watched, QEvent *event);
    bool cleanCommit(QObject *watched, QEvent *event);

    QPointer<QObject> m_target;
    bool m_enabled = true;
};
