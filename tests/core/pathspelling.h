#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <unistd.h>

// One spelling of a file's path other than the plain one, for the tests of writers that must
// refuse that file however it is named:
//   "own path"       the file's absolute path;
//   "relative path"  its name alone, the current folder being the file's folder meanwhile;
//   "through .."     a path into its folder's parent and back ("F/../F/name");
//   "symbolic link"  a symbolic link at the given place, which need not name an existing file;
//   "hard link"      a second name at the given place (the file must exist).
// While it exists, the current folder is the one it needs; it removes its link when it goes.
class PathSpelling
{
public:
    PathSpelling(const QString &kind, const QString &file, const QString &link)
        : m_previousFolder(QDir::currentPath())
    {
        const QFileInfo info(file);
        if (kind == QLatin1String("own path")) {
            m_path = info.absoluteFilePath();
        } else if (kind == QLatin1String("relative path")) {
            if (QDir::setCurrent(info.absolutePath()))
                m_path = info.fileName();
        } else if (kind == QLatin1String("through ..")) {
            const QString folder = info.absolutePath();
            m_path = folder + QStringLiteral("/../") + QFileInfo(folder).fileName() + QLatin1Char('/') + info.fileName();
        } else if (kind == QLatin1String("symbolic link")) {
            if (QFile::link(info.absoluteFilePath(), link))
                m_path = m_link = link;
        } else if (kind == QLatin1String("hard link")) {
            if (::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()) == 0)
                m_path = m_link = link;
        }
    }
    ~PathSpelling()
    {
        QDir::setCurrent(m_previousFolder);
        if (!m_link.isEmpty())
            QFile::remove(m_link);
    }
    PathSpelling(const PathSpelling &) = delete;
    PathSpelling &operator=(const PathSpelling &) = delete;

    static QStringList kinds()
    {
        return {QStringLiteral("own path"), QStringLiteral("relative path"), QStringLiteral("through .."),
                QStringLiteral("symbolic link"), QStringLiteral("hard link")};
    }

    bool valid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    // As a file dialog gives it: "file:name" for the relative path.
    QString url() const { return QUrl::fromLocalFile(m_path).toString(); }

    // The bytes of each file (or "<missing>"), to show that nothing touched them.
    static QList<QByteArray> contents(const QStringList &files)
    {
        QList<QByteArray> result;
        for (const QString &path : files) {
            QFile f(path);
            result << (f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()
                                                   : QByteArray("<missing>"));
        }
        return result;
    }

private:
    QString m_previousFolder;
    QString m_path;
    QString m_link;
};
