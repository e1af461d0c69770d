#pragma once

#include <QString>

#include <memory>

class QFileDevice;
class QIODevice;

// A text file written so that it replaces an earlier file of its name only once all of
// it has been written: the text goes to a temporary file beside the target, which takes
// the target's name on commit. A failed write (a full disk, say) thus leaves the earlier
// file as it was and no partial file behind. A target that exists but is no regular file
// (a device, a pipe) has no content to keep and is written directly, never replaced.
class ReplacingFile
{
public:
    explicit ReplacingFile(const QString &path);
    ~ReplacingFile();

    // Opens the file for writing in text mode; false when it cannot be created.
    bool open();
    // Where the text goes; null until open() succeeds.
    QIODevice *device() const;
    // Writes out what is still buffered and puts the file in place. On any failure of
    // this or an earlier write it returns false, drops what was written, and keeps the
    // earlier file; errorString() then says why.
    bool commit();
    QString errorString() const;

private:
    QString m_path;
    std::unique_ptr<QFileDevice> m_file;
    QString m_error;
};
