#pragma once

#include <QObject>

class QClipboard;

// Puts text on the system clipboard for the QML pages, and reads the primary selection for
// fields that treat a middle-click paste themselves.
class PelkoClipboard : public QObject
{
    Q_OBJECT

public:
    explicit PelkoClipboard(QObject *parent = nullptr);

    // The text of the primary selection (X11's middle-click paste); empty where the system
    // has none.
    Q_INVOKABLE QString selectionText() const;

public Q_SLOTS:
    void copyToClipboard(const QString &text);

private:
    QClipboard *m_clipboard;
};
