#pragma once

#include <QString>

#include <memory>

class CompleteWriteDevice;
class QFileDevice;
class QIODevice;

// A text file written so that it replaces an earlier file of its name only once all of
// it has been written: the text goes to a temporary file beside the target, which takes
// the target's name, mode and owner on commit. A failed write (a full disk, say), also one
// that the disk takes only in part, thus leaves the earlier file as it was and no partial
// file behind. Only regular files are written (also through symbolic links): a named pipe,
// a socket, a device or a folder is refused at once, without waiting on it. Where a
// replacement would refuse or lose what a direct write allows or keeps, the file is written
// in place as a direct write would: a file with further names (hard links), with an ACL or
// other extended attributes, or that is a mount point itself; a writable file in a folder
// that takes no new file; a file whose owner the process may not give to the replacement.
// What a direct write refuses (a read-only file of an ordinary user, a path that does not
// resolve) is refused.
class ReplacingFile
{
public:
    explicit ReplacingFile(const QString &path);
    ~ReplacingFile();

    // Opens the file for writing in text mode; false when it cannot be written, with
    // errorString() saying why.
    bool open();
    // Where the text goes, unbuffered; null until open() succeeds. Each write there reaches
    // the file whole or fails, and a failure there fails the commit.
    QIODevice *device() const;
    // Puts the file in place. On any failure of this or an earlier write it returns false
    // and errorString() says why; a replacement then drops what was written and keeps the
    // earlier file.
    bool commit();
    QString errorString() const;

private:
    bool openInPlace();
    void openDevice();
    bool takeEarlierOwnerAndMode(QFileDevice &replacement) const;

    QString m_path;
    std::unique_ptr<QFileDevice> m_file;
    std::unique_ptr<CompleteWriteDevice> m_device; // in front of m_file, so it goes first
    QString m_error;
};
