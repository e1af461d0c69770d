// Feeds arbitrary bytes through the report file decoding, the cutter and the per-report
// parser, and checks what every accepted report must hold.

#include "creportfileproc.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
void discardMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

void fail(int line)
{
    fprintf(stderr, "fuzz_reportparser.cpp:%d: check failed\n", line);
    std::abort();
}
#define check(condition) ((condition) ? void() : fail(__LINE__))

const char *const kKeys[] = {"MACHINE", "DATE", "SIMSERIAL", "W358VER", "PARTNUM", "SERIAL", "OPERATOR", "RESULT"};
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The parser logs every field; formatting stays in the measured path, output does not.
    qInstallMessageHandler(discardMessage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const QString text = CReportFileProc::decodeReportText(bytes);

    CReportFileProc proc;
    proc.setPath(QStringLiteral("fuzz.txt"));
    proc.parseText(text);
    for (const CReportFileProc::ParsedReport &report : proc.parsedReports()) {
        check(report.fields.size() == 8);
        for (const char *key : kKeys) {
            const QVariant value = report.fields.value(QLatin1String(key));
            // Values are whole texts of their line, trimmed: none ends in a carriage return.
            check(value.userType() == QMetaType::QString && value.toString() == value.toString().trimmed());
        }
        check(!report.fields.value(QStringLiteral("MACHINE")).toString().isEmpty());
        // The final result may be blank ("** RESULT"): the expression asks only for one character.
        const QString date = report.fields.value(QStringLiteral("DATE")).toString();
        check(date.isEmpty()
              || QDateTime::fromString(date, QStringLiteral("yyyy-MM-dd HH:mm:ss")).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                  == date);
        // A report needs at least one phase entry.
        check(!report.tests.isEmpty());
    }
    return 0;
}
