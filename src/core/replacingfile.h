#pragma once

#include <QString>

#include <memory>

class CompleteWriteDevice;
class InPlaceWrite;
class QFileDevice;
class QIODevice;
class QSaveFile;

// A text file written so that it replaces an earlier file of its name only once all of
// it has been written: the text goes to a temporary file beside the target, which takes
// the earlier file's owner, extended attributes (ACL and security label among them) and
// mode, and on commit its name. A failed write (a full disk, say), also one that the disk
// takes only in part, thus leaves the earlier file as it was and no partial file behind.
// Only regular files are written (also through symbolic links): a named pipe, a socket, a
// device or a folder is refused at once, without waiting on it. Where a replacement cannot
// keep what the earlier file has, it is written in place instead, but only once the whole
// text is there (InPlaceWrite): a file with further names (hard links), a mount point, a
// writable file in a folder that refuses a new file by permission, a file whose owner or
// an attribute of which the replacement cannot be given. Any other failure to make the
// replacement (a full disk, a read-only file system) fails. What a direct write refuses (a
// read-only file of an ordinary user, a path that does not resolve) is refused.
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
    void openDevice(QFileDevice *file);
    bool takeEarlier(QFileDevice &replacement) const;
    bool takeEarlierModeAndAttributes(QFileDevice &replacement) const;
    QFileDevice *textFile() const;

    QString m_path;
    std::unique_ptr<QSaveFile> m_replacement;
    std::unique_ptr<InPlaceWrite> m_inPlace;
    std::unique_ptr<CompleteWriteDevice> m_device; // in front of the file, so it goes first
    QString m_error;
};
