#pragma once

#include "serialrequests.h"

#include <QFileInfo>
#include <QObject>
#include <QStringList>
#include <QVector>

// Walks a report folder and its subfolders on the collection thread and lists the regular
// files (links followed) whose names match the filters. Every file is announced as it is found; the whole list
// follows at the end of the walk (empty when the walk was stopped).
class FileGlobberWorker : public QObject
{
    Q_OBJECT

public:
    explicit FileGlobberWorker(QObject *parent = nullptr);

public Q_SLOTS:
    void doWork(QString path, QStringList filters);
    void requestStop();

Q_SIGNALS:
    void foundFile(QString path);
    void fileList(QVector<QFileInfo> result);

private:
    bool walk(const QString &path, const QStringList &filters);

    SerialRequests m_requests;
    QVector<QFileInfo> m_files;
};

Q_DECLARE_METATYPE(QVector<QFileInfo>)
