/*
 * Forwards each write to the target in a loop until every byte is taken; a zero or negative count
 * marks the device failed for good, copying the target's error text. Reading always returns -1.
 */
#include "completewritedevice.h"

CompleteWriteDevice::CompleteWriteDevice(QIODevice *target, QObject *parent)
    : QIODevice(parent)
    , m_target(target)
{
}

qint64 CompleteWriteDevice::readData(char *data, qint64 maxSize)
{
    Q_UNUSED(data)
    Q_UNUSED(maxSize)
    return -1;
}

qint64 CompleteWriteDevice::writeData(const char *data, qint64 size)
{
    if (m_failed)
        return -1;
    for (qint64 done = 0; done < size;) {
        const qint64 written = m_target->write(data + done, size - done);
        if (written <= 0) {
            m_failed = true;
            setErrorString(m_target->errorString());
            return -1;
        }
        done += written;
    }
    return size;
}
