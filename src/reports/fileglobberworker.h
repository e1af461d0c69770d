#pragma once

#include <QObject>

// Placeholder: being written.
class FileGlobberWorker : public QObject
{
    Q_OBJECT

public:
    explicit FileGlobberWorker(QObject *parent = nullptr);

};
