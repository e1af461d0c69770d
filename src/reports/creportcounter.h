#pragma once

#include <QObject>
#include <QString>

// What a processing run did with the report files: found, new, changed, unchanged and
// failed (skipped) files. A process-wide singleton that lives on the GUI thread and is
// changed only there; it is not thread-safe. Other threads reach its slots through queued
// signals or queued calls, e.g.
//   QMetaObject::invokeMethod(CReportCounter::instance(), "skippedFile",
//                             Qt::QueuedConnection, Q_ARG(QString, path));
class CReportCounter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int newFiles READ newFiles NOTIFY newFilesChanged FINAL)
    Q_PROPERTY(int changedFiles READ changedFiles NOTIFY changedFilesChanged FINAL)
    Q_PROPERTY(int foundFiles READ foundFiles NOTIFY foundFilesChanged FINAL)
    Q_PROPERTY(int unchangedFiles READ unchangedFiles NOTIFY unchangedFilesChanged FINAL)
    Q_PROPERTY(int skippedFiles READ skippedFiles NOTIFY skippedFilesChanged FINAL)

public:
    // Created on first use, with no parent, on the calling thread (the application context
    // calls it first, on the GUI thread); never destroyed.
    static CReportCounter *instance();

    int newFiles() const { return m_newFiles; }
    int changedFiles() const { return m_changedFiles; }
    int foundFiles() const { return m_foundFiles; }
    int unchangedFiles() const { return m_unchangedFiles; }
    int skippedFiles() const { return m_skippedFiles; }

public Q_SLOTS:
    // Each adds one to its counter; the path is not used.
    void newFile(QString path);
    void changedFile(QString path);
    void foundFile(QString path);
    void unchangedFile(QString path);
    void skippedFile(QString path);
    // All five to 0; the five change signals are emitted also for counters that were 0.
    void resetCounters();

Q_SIGNALS:
    void newFilesChanged();
    void changedFilesChanged();
    void foundFilesChanged();
    void unchangedFilesChanged();
    void skippedFilesChanged();

private:
    explicit CReportCounter(QObject *parent = nullptr);

    int m_newFiles = 0;
    int m_changedFiles = 0;
    int m_foundFiles = 0;
    int m_unchangedFiles = 0;
    int m_skippedFiles = 0;
};
