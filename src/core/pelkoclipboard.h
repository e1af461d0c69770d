#pragma once

#include <QObject>

class QClipboard;

// Puts text on the system clipboard for the QML pages.
class PelkoClipboard : public QObject
{
    Q_OBJECT

public:
    explicit PelkoClipboard(QObject *parent = nullptr);

public Q_SLOTS:
    void copyToClipboard(const QString &text);

private:
    QClipboard *m_clipboard;
};
