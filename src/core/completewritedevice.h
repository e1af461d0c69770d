#pragma once

#include <QIODevice>

// A write-only device in front of another, open one: every write reaches that device whole
// or fails. A file may take less than it is given and report no error (a disk that fills up
// during a large write takes the part that fits), so a writer that trusts the count of a
// single write may take a truncated file for a complete one. Here what was taken in part is
// written again, so that the device underneath reports why it takes no more; that first
// failure is kept, every later write fails as well, and failed() and errorString() tell.
class CompleteWriteDevice : public QIODevice
{
public:
    // The device written to stays the caller's and must outlive this one.
    explicit CompleteWriteDevice(QIODevice *target, QObject *parent = nullptr);

    bool isSequential() const override { return true; }
    // True once a write has failed.
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QIODevice *m_target;
    bool m_failed = false;
};
