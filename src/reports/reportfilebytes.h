#pragma once

#include <QByteArray>
#include <QString>

// The whole content of one report file, read through a single open, so that everything
// made of the file (its digest and its reports) comes from the same bytes even when the
// file is replaced meanwhile.
//
// Only a regular file is read, links followed. The file is opened without waiting and
// checked on the open descriptor: a named pipe would block the open until a writer comes,
// and a device such as /dev/zero could be read for ever, so a pipe, a socket, a device or
// a folder is refused at once, whatever the path named when the file was collected.
class ReportFileBytes
{
public:
    // The largest report file that is read. A W358 report file holds a few KB; the limit
    // keeps the files that the pool's threads hold at once (each up to about seven times its
    // size while its reports are read and written) well within the machine's memory. A
    // larger file is not read.
    static constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;

    enum Status {
        FILE_READ,        // bytes() holds the whole file
        FILE_UNREADABLE,  // no such file, or it may not be opened: there is nothing to read
        FILE_NOT_REGULAR, // a named pipe, a socket, a device or a folder: not read
        FILE_READ_FAILED, // opened, but a read failed part way, or the file is larger than kMaxFileBytes
    };

    static ReportFileBytes read(const QString &path);

    Status status() const { return m_status; }
    // No regular file, or a read that failed: the file is not to be processed. A file that
    // could not be opened at all is not refused; it reads as nothing.
    bool refused() const { return m_status == FILE_NOT_REGULAR || m_status == FILE_READ_FAILED; }
    const QByteArray &bytes() const { return m_bytes; }
    // Why the file was not read, for the log; empty when it was.
    QString reason() const { return m_reason; }

private:
    ReportFileBytes(Status status, const QString &reason);
    explicit ReportFileBytes(const QByteArray &bytes);

    Status m_status;
    QByteArray m_bytes;
    QString m_reason;
};
