#pragma once

#include <QDate>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

// Report folders for the page tests, made on disk below one temporary folder: valid
// reports that differ in serial number, machine, date and result, and copies of a fixture
// whose second report is broken, so that a run counts new and error files.
class ReportCorpus : public QObject
{
    Q_OBJECT

public:
    // A folder with `reports` valid report files and `broken` failing ones, as a file URL.
    Q_INVOKABLE QString makeFolder(int reports, int broken)
    {
        const QString path = newFolderPath();
        QDir().mkpath(path + QStringLiteral("/sub"));
        for (int i = 0; i < reports; ++i) {
            // Every tenth file one level down, so that the walk goes below the folder.
            const QString dir = i % 10 == 9 ? path + QStringLiteral("/sub") : path;
            writeFile(dir + QStringLiteral("/report_%1.txt").arg(i), reportText(i));
        }
        const QByteArray brokenText = fixture(QStringLiteral("three_reports_second_broken.txt"));
        for (int i = 0; i < broken; ++i)
            writeFile(path + QStringLiteral("/broken_%1.txt").arg(i), brokenText);
        return QUrl::fromLocalFile(path).toString();
    }

    // An empty folder, as a file URL (an export target).
    Q_INVOKABLE QString makeEmptyFolder()
    {
        const QString path = newFolderPath();
        QDir().mkpath(path);
        return QUrl::fromLocalFile(path).toString();
    }

    // An empty folder of the given name (below a new folder of its own), as a file URL.
    Q_INVOKABLE QString makeNamedFolder(const QString &name)
    {
        const QString path = newFolderPath() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return QUrl::fromLocalFile(path).toString();
    }

    // Rewrites report file `index` of a folder made by makeFolder with another operator:
    // the same report, changed content.
    Q_INVOKABLE bool changeReport(const QString &folderUrl, int index)
    {
        QFile file(QUrl(folderUrl).toLocalFile() + QStringLiteral("/report_%1.txt").arg(index));
        const QByteArray text = reportText(index).replace("Anna Rossi", "Marco Bianchi");
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
    }

    // The names of the files in a folder given as a file URL, sorted.
    Q_INVOKABLE QStringList fileNames(const QString &folderUrl) const
    {
        return QDir(QUrl(folderUrl).toLocalFile()).entryList(QDir::Files, QDir::Name);
    }

    // The number of lines of a file given as a file URL; -1 when it cannot be read.
    Q_INVOKABLE int lineCount(const QString &fileUrl) const
    {
        QFile file(QUrl(fileUrl).toLocalFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : -1;
    }

    Q_INVOKABLE bool exists(const QString &fileUrl) const { return QFile::exists(QUrl(fileUrl).toLocalFile()); }

private:
    QString newFolderPath() { return m_root.path() + QStringLiteral("/folder%1").arg(++m_folders); }

    // Report i of a corpus: one machine and date per i (up to 8400), so no two are equal.
    static QByteArray reportText(int i)
    {
        const QString text = QStringLiteral(
            "**********************************************\n"
            "* W358-LINE-%1 - Part number: 05%2\n"
            "Date and time: %3 %4:%5:%6 %7\n"
            "Simulator serial number: 00417\n"
            "W358 software version: 3.2.1\n"
            "Serial number: %8\n"
            "Name of operator: Anna Rossi\n"
            "VISUAL RESULTS\n"
            "- TOLF filter is present (cod. KRT VB 627): OK\n"
            "- LED board is working (LQ-7250): OK\n"
            "**********************************************\n"
            "STEPS\n"
            "1 - Initialization and serial number search: PASS\n"
            "26a - Calibration (7-10 bar point) and leak test: PASS 7.2 bar\n"
            "41D - ROU, vehicle side (RH) - filter: %9\n"
            "********************************************** %10 RESULT\n");
        const bool pass = i % 3 != 0;
        const QDate day = QDate(2023, 1, 1).addDays(i % 700);
        const int hour = 6 + (i / 700) % 12; // 6 AM to 5 PM, clear of the clock changes
        const int hour12 = hour > 12 ? hour - 12 : hour;
        return text.arg(i % 4 + 1)
            .arg(i % 7 + 10000)
            .arg(day.toString(QStringLiteral("M/d/yyyy")))
            .arg(hour12)
            .arg(i % 60, 2, 10, QLatin1Char('0'))
            .arg(i * 7 % 60, 2, 10, QLatin1Char('0'))
            .arg(hour >= 12 ? QStringLiteral("PM") : QStringLiteral("AM"))
            .arg(2403000000LL + i)
            .arg(pass ? QStringLiteral("PASS") : QStringLiteral("FAIL"))
            .arg(pass ? QStringLiteral("POSITIVE") : QStringLiteral("NEGATIVE"))
            .toUtf8();
    }

    static QByteArray fixture(const QString &name)
    {
        QFile file(QStringLiteral(PELKO_TEST_DATA_DIR "/reports/") + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void writeFile(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }

    QTemporaryDir m_root;
    int m_folders = 0;
};
