#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class QTimer;

// Compares two VYT AC databases by running the external comparison program,
// which writes a spreadsheet report. Makes sure at construction that the program sits in
// the "tools" folder of the application-data folder, keeps the two database paths and the
// report path in the settings, runs the program as a child process with its console output
// going to the log, and reports the start, the end and every failure as signals. A report
// path that names the program itself, by any spelling, is refused before the run.
//
// A start while a program still runs ends that program without blocking (on Unix asked to
// stop and killed after a grace period, on Windows killed, since a console program does
// not get the request) and starts the new run once it has ended, so that two programs
// never write the same report. Starts that come meanwhile give that one new run, with the
// paths of the latest start. A program that does not end even when killed costs that run,
// and every later start is refused until it has ended.
class DBCompare : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY availableChanged FINAL)
    Q_PROPERTY(QString db1Path READ db1Path WRITE setDb1Path NOTIFY db1PathChanged FINAL)
    Q_PROPERTY(QString db2Path READ db2Path WRITE setDb2Path NOTIFY db2PathChanged FINAL)
    Q_PROPERTY(QString outPath READ outPath WRITE setOutPath NOTIFY outPathChanged FINAL)

public:
    enum Error { NOTAVAILABLE = 0, STARTUPERROR = 1, EXITERROR = 2 };
    Q_ENUM(Error)

    explicit DBCompare(QObject *parent = nullptr);
    ~DBCompare() override;

    QString toolPath() const { return m_toolPath; }
    bool available() const { return m_available; }
    QString db1Path() const { return m_db1Path; }
    QString db2Path() const { return m_db2Path; }
    QString outPath() const { return m_outPath; }

    // Each takes a URL text, such as a file dialog's fileUrl, and stores its local path.
    void setDb1Path(const QString &url);
    void setDb2Path(const QString &url);
    void setOutPath(const QString &url);

Q_SIGNALS:
    void availableChanged();
    void processError(int error);
    void processStarted();
    void processFinished();
    void db1PathChanged();
    void db2PathChanged();
    void outPathChanged();

public Q_SLOTS:
    void startProcess();

private Q_SLOTS:
    void readyReadStandardOutput();
    void readyReadStandardError();
    void finished(int exitCode, QProcess::ExitStatus exitStatus);
    void errorOccurred(QProcess::ProcessError error);

private:
    void loadSettings();
    bool storePath(QString &member, const QString &url, const QString &key);
    void endEarlierRun();
    void escalateEnding();
    void earlierRunEnded(QProcess *earlier, qint64 id);
    void startQueuedRun();

    const QString m_resourcePath;
    QString m_toolPath;
    QProcess *m_process = nullptr;
    // The earlier run while its program is alive; its signals reach the page no more.
    QProcess *m_ending = nullptr;
    // Drives the ending: the grace period after the request to stop, then the wait after the kill.
    QTimer *m_endTimer = nullptr;
    enum EndingStep { EndingAsked, EndingKilled, EndingGivenUp };
    EndingStep m_endingStep = EndingAsked;
    // The run that starts once the earlier one has ended.
    bool m_runQueued = false;
    QStringList m_queuedArguments;
    bool m_available = false;
    QString m_db1Path;
    QString m_db2Path;
    QString m_outPath;
    // Set when the platform reports the failed start inside the start call itself.
    bool m_startFailed = false;
};
