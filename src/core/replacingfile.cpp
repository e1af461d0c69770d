#include "replacingfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

ReplacingFile::ReplacingFile(const QString &path)
    : m_path(path)
{
}

// An uncommitted QSaveFile removes its temporary file when it goes. The closed device
// outlives commit(), so that streams on it may go after it.
ReplacingFile::~ReplacingFile() = default;

bool ReplacingFile::open()
{
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Text;
    const QFileInfo target(m_path);
    if (target.exists() && !target.isFile() && !target.isDir()) {
        m_file = std::make_unique<QFile>(m_path);
        mode |= QIODevice::Truncate;
    } else {
        m_file = std::make_unique<QSaveFile>(m_path);
    }
    if (m_file->open(mode))
        return true;
    m_error = m_file->errorString();
    m_file.reset();
    return false;
}

QIODevice *ReplacingFile::device() const
{
    return m_file.get();
}

bool ReplacingFile::commit()
{
    if (!m_file || !m_file->isOpen()) {
        m_error = QStringLiteral("the file is not open");
        return false;
    }
    // QSaveFile::commit() does not look at the outcome of the last flush, which its own
    // close() makes: a write that fails only there would still replace the earlier file.
    // So flush first and give up on any error seen so far.
    const bool written = m_file->flush() && m_file->error() == QFileDevice::NoError;
    if (!written)
        m_error = m_file->errorString();

    bool done = false;
    if (auto *save = qobject_cast<QSaveFile *>(m_file.get())) {
        if (!written)
            save->cancelWriting();
        done = save->commit() && written;
    } else {
        m_file->close();
        done = written && m_file->error() == QFileDevice::NoError;
    }
    if (!done && m_error.isEmpty())
        m_error = m_file->errorString();
    return done;
}

QString ReplacingFile::errorString() const
{
    return m_error;
}
