#include "reportfilebytes.h"

#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace {
constexpr qint64 kMaxBytes = ReportFileBytes::kMaxFileBytes;

QString tooLarge()
{
    return QStringLiteral("the file is too large");
}

QString notRegular()
{
    return QStringLiteral("not a regular file");
}
}

ReportFileBytes::ReportFileBytes(Status status, const QString &reason)
    : m_status(status)
    , m_reason(reason)
{
}

ReportFileBytes::ReportFileBytes(const QByteArray &bytes)
    : m_status(FILE_READ)
    , m_bytes(bytes)
{
}

#ifdef Q_OS_WIN

// What is not a file is refused here as well, and a device that opens as a sequential
// one is not read.
ReportFileBytes ReportFileBytes::read(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return ReportFileBytes(FILE_NOT_REGULAR, notRegular());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReportFileBytes(FILE_UNREADABLE, file.errorString());
    if (file.isSequential())
        return ReportFileBytes(FILE_NOT_REGULAR, notRegular());
    const qint64 size = file.size();
    if (size > kMaxBytes)
        return ReportFileBytes(FILE_READ_FAILED, tooLarge());
    // Sized by the length with one byte more; a file that grew meanwhile is read on to the
    // limit, and one byte past it shows a file that is too large by now.
    QByteArray bytes = file.read(size + 1);
    if (bytes.size() > size && file.error() == QFileDevice::NoError)
        bytes += file.read(kMaxBytes + 1 - bytes.size());
    if (file.error() != QFileDevice::NoError)
        return ReportFileBytes(FILE_READ_FAILED, file.errorString());
    if (bytes.size() > kMaxBytes)
        return ReportFileBytes(FILE_READ_FAILED, tooLarge());
    return ReportFileBytes(bytes);
}

#else

namespace {
QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Reads the open regular file to its end. It is sized by its length, with one byte more,
// so that a file that keeps its length is read with one allocation and ends with a read
// that returns nothing; a file that grows meanwhile is read on to its new end, up to the
// limit.
bool readToEnd(int fd, qint64 size, QByteArray *bytes, QString *reason)
{
    if (size > kMaxBytes) {
        *reason = tooLarge();
        return false;
    }
    bytes->resize(int(size) + 1);
    qint64 got = 0;
    for (;;) {
        if (got == bytes->size()) {
            if (got > kMaxBytes) {
                *reason = tooLarge();
                return false;
            }
            bytes->resize(int(qMin(kMaxBytes + 1, got + qMax<qint64>(got / 2, 64 * 1024))));
        }
        const ssize_t n = ::read(fd, bytes->data() + got, size_t(bytes->size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *reason = errnoText(errno);
            return false;
        }
        if (n == 0)
            break;
        got += n;
    }
    bytes->resize(int(got));
    return true;
}
}

ReportFileBytes ReportFileBytes::read(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: the open of a named pipe without a writer returns at once instead of
    // waiting; on a regular file it changes nothing.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A socket, for one, cannot be opened at all; it is still no regular file.
        struct stat st;
        if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return ReportFileBytes(FILE_NOT_REGULAR, notRegular());
        return ReportFileBytes(FILE_UNREADABLE, errnoText(error));
    }
    struct stat st;
    QString reason;
    Status status = FILE_READ;
    QByteArray bytes;
    if (::fstat(fd, &st) != 0) {
        status = FILE_READ_FAILED;
        reason = errnoText(errno);
    } else if (!S_ISREG(st.st_mode)) {
        status = FILE_NOT_REGULAR;
        reason = notRegular();
    } else if (!readToEnd(fd, st.st_size, &bytes, &reason)) {
        status = FILE_READ_FAILED;
    }
    ::close(fd);
    if (status != FILE_READ)
        return ReportFileBytes(status, reason);
    return ReportFileBytes(bytes);
}

#endif
