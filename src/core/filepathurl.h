#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QJSEngine;
class QQmlEngine;

// Turns the local paths that the tools store into the file URLs that the file dialogs
// take, and the dialogs' URLs back into local paths, so that names holding "#", "?", "%"
// or blanks, non-ASCII names and network shares ("//server/share/...") survive the trip.
// Reached by the pages as the QML singleton FilePathUrl.
class FilePathUrl : public QObject
{
    Q_OBJECT

public:
    explicit FilePathUrl(QObject *parent = nullptr);

    static QObject *qmlInstance(QQmlEngine *engine, QJSEngine *scriptEngine);

    // The local path of a file URL; empty for a URL that is not a local file.
    Q_INVOKABLE QString localPath(const QUrl &url) const;
    // The URL of the folder that holds the file at a local path, for a dialog to open at; a
    // path that names a folder is that folder itself. "file:///" when no path is stored yet.
    Q_INVOKABLE QUrl folderUrl(const QString &filePath) const;
};
