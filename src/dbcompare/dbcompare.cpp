#include "dbcompare.h"

#include "globalutility.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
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

// Logs what the program has written on one of its channels since the last read.
void logChannel(QProcess *process, QProcess::ProcessChannel channel)
{
    const bool out = channel == QProcess::StandardOutput;
    const QByteArray bytes = out ? process->readAllStandardOutput() : process->readAllStandardError();
    if (bytes.isEmpty())
        return;
    qDebug() << "[DBCOMPARE]" << "(startProcess)" << (out ? "(processStdOut)" : "(processStdErr)") << bytes;
}
}

DBCompare::DBCompare(QObject *parent)
    : QObject(parent)
    , m_resourcePath(kResourcePath)
    , m_toolPath(toolPathOf(m_resourcePath))
{
    m_available = GlobalUtility::copyToAppData(m_resourcePath, kToolsFolder, true);
    loadSettings();
}

DBCompare::~DBCompare()
{
    // A program still running goes with the runner; its end reports to nobody.
    if (m_process) {
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(kKillWaitMs);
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

    const QStringList arguments{QStringLiteral("-d"), m_db1Path, QStringLiteral("-c"), m_db2Path,
                                QStringLiteral("-o"), m_outPath};
    // Both runs would write the same report: the earlier one ends before the new one starts.
    endEarlierRun();

    m_process = new QProcess(this);
    const QFileInfo tool(m_toolPath);
    qDebug() << "[DBCOMPARE]" << "(startProcess)" << "program:" << tool.absoluteFilePath();
    m_process->setWorkingDirectory(tool.absolutePath());
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setProgram(tool.absoluteFilePath());
    m_process->setArguments(arguments);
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

void DBCompare::endEarlierRun()
{
    if (!m_process)
        return;
    QProcess *earlier = m_process;
    m_process = nullptr;
    // Nothing of the earlier run reaches the page any more.
    earlier->disconnect(this);
    if (earlier->state() != QProcess::NotRunning) {
        qDebug() << "[DBCOMPARE]" << "(startProcess)" << "ending the earlier comparison, process id:"
                 << earlier->processId();
        earlier->terminate();
        if (!earlier->waitForFinished(kTerminateWaitMs)) {
            qDebug() << "[DBCOMPARE]" << "(startProcess)" << "WARN: the earlier comparison did not end on request, killing it";
            earlier->kill();
            earlier->waitForFinished(kKillWaitMs);
        }
        qDebug() << "[DBCOMPARE]" << "(startProcess)" << "earlier comparison ended:" << earlier->exitStatus();
    }
    logChannel(earlier, QProcess::StandardOutput);
    logChannel(earlier, QProcess::StandardError);
    earlier->deleteLater();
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
