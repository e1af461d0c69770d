#include "filepathurl.h"

#include <QFileInfo>

FilePathUrl::FilePathUrl(QObject *parent)
    : QObject(parent)
{
}

QObject *FilePathUrl::qmlInstance(QQmlEngine *engine, QJSEngine *scriptEngine)
{
    Q_UNUSED(scriptEngine)
    Q_UNUSED(engine)
    return new FilePathUrl; // owned by the engine
}

QString FilePathUrl::localPath(const QUrl &url) const
{
    return url.toLocalFile();
}

QUrl FilePathUrl::folderUrl(const QString &filePath) const
{
    if (filePath.isEmpty())
        return QUrl(QStringLiteral("file:///"));
    // path() keeps the two leading slashes of a share, which absolutePath() would clean
    // away; only a relative path needs the current folder put in front.
    const QFileInfo file(filePath);
    if (file.isDir())
        return QUrl::fromLocalFile(file.isAbsolute() ? filePath : file.absoluteFilePath());
    return QUrl::fromLocalFile(file.isAbsolute() ? file.path() : file.absolutePath());
}
