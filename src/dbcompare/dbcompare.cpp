#include "dbcompare.h"

#include "fileidentity.h"
#include "globalutility.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>
#include <QUrl>

namespace {
const QString kResourcePath = QStringLiteral(":/Others/tools/vyt-dbcompare.exe");
const QString kToolsFolder = QStringLiteral("tools");
const QString kSettingsGroup = QStringLiteral("dbCompare");
const QString kDb1PathKey = QStringLiteral("db1path");
const QString kDb2PathKey = QStringLiteral("db2path");
const QString kOutPathKey = QStringLiteral("outpath");
const QString kDefaultReportName = QStringLiteral("report.xlsx");
// How long an earlier run may take to end on request, and then after being killed.
const int kTerminateWaitMs = 2000;
const int kKillWaitMs = 5000;

// Where copyToAppData puts the resource file.
QString toolPathOf(const QString &resourcePath)
{
    return QDir::cleanPath(GlobalUtility::appDataPath() + QLatin1Char('/') + kToolsFolder) + QLatin1Char('/')
        + QFileInfo(resourcePath).fileName();
}

// Logs what the program has written on one of its channels since the last read. An earlier
// run's output, once it is cut off from the page, is marked with its process id, so that it
// reads apart from the output of the run that follows.
void logChannel(QProcess *process, QProcess::ProcessChannel channel, qint64 earlierRunId = 0)
{
    const bool out = channel == QProcess::StandardOutput;
    const QByteArray bytes = out ? process->readAllStandardOutput() : process->readAllStandardError();
    if (bytes.isEmpty())
        return;
    QDebug line = qDebug();
    if (earlierRunId != 0)
        line << "[DBCOMPARE]" << "(earlierRun)" << "process id:" << earlierRunId;
    else
        line << "[DBCOMPARE]" << "(startProcess)";
    line << (out ? "(processStdOut)" : "(processStdErr)") << bytes;
}
}

DBCompare::DBCompare(QObject *parent)
    : QObject(parent)
    , m_resourcePath(kResourcePath)
    , m_toolPath(toolPathOf(m_resourcePath))
    , m_endTimer(new QTimer(this))
{
    m_endTimer->setSingleShot(true);
    connect(m_endTimer, &QTimer::timeout, this, &DBCompare::escalateEnding);
    m_available = GlobalUtility::copyToAppData(m_resourcePath, kToolsFolder, true);
    loadSettings();
}

DBCompare::~DBCompare()
{
    // Programs still running (the current run, one being ended) go with the runner; their
    // end reports to nobody.
    m_endTimer->stop();
    const QList<QProcess *> processes = findChildren<QProcess *>(QString(), Qt::FindDirectChildrenOnly);
    for (QProcess *process : processes) {
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(kKillWaitMs);
        }
    }
}

void DBCompare::loadSettings()
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    m_db1Path = settings.value(kDb1PathKey, QString()).toString();
    m_db2Path = settings.value(kDb2PathKey, QString()).toString();
    m_outPath = settings.value(kOutPathKey, QDir::current().filePath(kDefaultReportName)).toString();
    settings.endGroup();
}

bool DBCompare::storePath(QString &member, const QString &url, const QString &key)
{
    const QString path = QUrl(url, QUrl::TolerantMode).toLocalFile();
    if (path == member)
        return false;
    member = path;
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    settings.setValue(key, path);
    settings.endGroup();
    return true;
}

void DBCompare::setDb1Path(const QString &url)
{
    if (storePath(m_db1Path, url, kDb1PathKey))
        Q_EMIT db1PathChanged();
}

void DBCompare::setDb2Path(const QString &url)
{
    if (storePath(m_db2Path, url, kDb2PathKey))
        Q_EMIT db2PathChanged();
}

void DBCompare::setOutPath(const QString &url)
{
    if (storePath(m_outPath, url, kOutPathKey))
        Q_EMIT outPathChanged();
}

void DBCompare::startProcess()
{
    if (!m_available)
        Q_EMIT processError(NOTAVAILABLE);
    if (m_ending && m_endingStep == EndingGivenUp) {
        // The earlier program outlived its kill and may still write the report.
        qDebug() << "[DBCOMPARE]" << "(startProcess)" << "ERROR: an earlier comparison still runs, process id:"
                 << m_ending->processId() << "the new comparison is not started";
        Q_EMIT processError(STARTUPERROR);
        return;
    }

    // The report would replace the program: that comparison and every later one would fail.
    // A relative report path is the program's, which runs in its own folder.
    const QString report = QFileInfo(m_outPath).isRelative() && !m_outPath.isEmpty()
        ? QFileInfo(m_toolPath).dir().filePath(m_outPath)
        : m_outPath;
    if (FileIdentity::same(report, m_toolPath)) {
        qDebug() << "[DBCOMPARE]" << "(startProcess)" << "ERROR: the report path is the comparison program itself:"
                 << m_outPath << "the comparison is not started";
        Q_EMIT processError(STARTUPERROR);
        return;
    }

    m_queuedArguments = QStringList{QStringLiteral("-d"), m_db1Path, QStringLiteral("-c"), m_db2Path,
                                    QStringLiteral("-o"), m_outPath};
    m_runQueued = true;
    // Both runs would write the same report: the earlier one ends before the new one starts.
    endEarlierRun();
    if (m_ending) {
        qDebug() << "[DBCOMPARE]" << "(startProcess)" << "the new comparison starts once the earlier one has ended";
        return;
    }
    startQueuedRun();
}

void DBCompare::startQueuedRun()
{
    m_runQueued = false;
    m_process = new QProcess(this);
    const QFileInfo tool(m_toolPath);
    qDebug() << "[DBCOMPARE]" << "(startProcess)" << "program:" << tool.absoluteFilePath();
    m_process->setWorkingDirectory(tool.absolutePath());
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setProgram(tool.absoluteFilePath());
    m_process->setArguments(m_queuedArguments);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &DBCompare::readyReadStandardOutput);
    connect(m_process, &QProcess::readyReadStandardError, this, &DBCompare::readyReadStandardError);
    connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &DBCompare::finished);
    connect(m_process, &QProcess::errorOccurred, this, &DBCompare::errorOccurred);
    qDebug() << "[DBCOMPARE]" << "(startProcess)" << "toolPath exists:" << QFileInfo::exists(m_toolPath);

    m_startFailed = false;
    m_process->start(QIODevice::ReadWrite);
    if (!m_startFailed)
        Q_EMIT processStarted();
}

// Cuts the current run off from the page and, when its program still runs, begins to end
// it. Returns at once; earlierRunEnded() follows when the program has ended.
void DBCompare::endEarlierRun()
{
    if (!m_process)
        return;
    Q_ASSERT(!m_ending);
    QProcess *earlier = m_process;
    m_process = nullptr;
    earlier->disconnect(this);
    if (earlier->state() == QProcess::NotRunning) {
        logChannel(earlier, QProcess::StandardOutput);
        logChannel(earlier, QProcess::StandardError);
        earlier->deleteLater();
        return;
    }
    const qint64 id = earlier->processId();
    qDebug() << "[DBCOMPARE]" << "(startProcess)" << "ending the earlier comparison, process id:" << id;
    m_ending = earlier;
    connect(earlier, &QProcess::readyReadStandardOutput, this,
            [earlier, id] { logChannel(earlier, QProcess::StandardOutput, id); });
    connect(earlier, &QProcess::readyReadStandardError, this,
            [earlier, id] { logChannel(earlier, QProcess::StandardError, id); });
    connect(earlier, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, earlier, id] { earlierRunEnded(earlier, id); });
    // A program that never got going ends without a finished signal.
    connect(earlier, &QProcess::errorOccurred, this, [this, earlier, id](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            earlierRunEnded(earlier, id);
    });
#ifdef Q_OS_WIN
    // A console program gets no request to close: it is killed.
    earlier->kill();
    m_endingStep = EndingKilled;
    m_endTimer->start(kKillWaitMs);
#else
    earlier->terminate();
    m_endingStep = EndingAsked;
    m_endTimer->start(kTerminateWaitMs);
#endif
}

// The earlier program has not ended in time: kill it after the grace period; if even that
// does not end it, give up the queued run rather than let two programs write one report.
// Until it ends, every start is refused.
void DBCompare::escalateEnding()
{
    if (!m_ending)
        return;
    if (m_endingStep == EndingAsked) {
        qDebug() << "[DBCOMPARE]" << "(startProcess)" << "WARN: the earlier comparison did not end on request, killing it";
        m_ending->kill();
        m_endingStep = EndingKilled;
        m_endTimer->start(kKillWaitMs);
        return;
    }
    qDebug() << "[DBCOMPARE]" << "(startProcess)" << "ERROR: the earlier comparison did not end when killed, process id:"
             << m_ending->processId() << "the new comparison is not started";
    m_endingStep = EndingGivenUp;
    if (m_runQueued) {
        m_runQueued = false;
        Q_EMIT processError(STARTUPERROR);
    }
}

void DBCompare::earlierRunEnded(QProcess *earlier, qint64 id)
{
    Q_ASSERT(earlier == m_ending);
    earlier->disconnect(this);
    logChannel(earlier, QProcess::StandardOutput, id);
    logChannel(earlier, QProcess::StandardError, id);
    earlier->deleteLater();
    m_endTimer->stop();
    m_ending = nullptr;
    qDebug() << "[DBCOMPARE]" << "(earlierRun)" << "process id:" << id << "ended:" << earlier->exitStatus();
    if (m_runQueued)
        startQueuedRun();
}

void DBCompare::readyReadStandardOutput()
{
    logChannel(m_process, QProcess::StandardOutput);
}

void DBCompare::readyReadStandardError()
{
    logChannel(m_process, QProcess::StandardError);
}

void DBCompare::finished(int exitCode, QProcess::ExitStatus exitStatus)
{
    qDebug() << "[DBCOMPARE]" << "(finished)" << "process finished with exitCode:" << exitCode
             << "and exitStatus:" << exitStatus;
    if (exitCode == 0 && exitStatus == QProcess::NormalExit)
        Q_EMIT processFinished();
    else
        Q_EMIT processError(EXITERROR);
}

void DBCompare::errorOccurred(QProcess::ProcessError error)
{
    if (error == QProcess::FailedToStart)
        m_startFailed = true;
    Q_EMIT processError(STARTUPERROR);
    qDebug() << "[DBCOMPARE]" << "(errorOccurred)" << "error on process:" << error;
}
