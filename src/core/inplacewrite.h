#pragma once

#include <QFile>
#include <QString>

#include <memory>

class QFileDevice;

// A regular file written in place (where a file put in its place would lose what it has),
// without costing its content before the new one is complete: the text goes to a temporary
// file of its own, outside the target's folder, and only on commit is the room it needs
// reserved on the target and the text copied into it. A failure before that (a query, a
// write, a full disk) leaves the target as it was; only the copy itself can cut it short.
class InPlaceWrite
{
public:
    explicit InPlaceWrite(const QString &path);
    ~InPlaceWrite();

    // Opens the target for writing, as it is, and the temporary file; false with the reason.
    bool open();
    // Where the text goes until the commit, unbuffered.
    QFileDevice *text() const { return m_text.get(); }
    // Reserves the room, copies the text into the target and cuts it to the text's length.
    bool commit();
    QString errorString() const { return m_error; }

private:
    bool openText();
    bool reserve(qint64 size);
    bool copy(qint64 size);

    QString m_path;
    QFile m_target;
    std::unique_ptr<QFileDevice> m_text;
    QString m_error;
};
