#include "reporttables.h"

// Constant-initialised (QMutex has a constexpr constructor), so it exists before any
// code of the program runs.
QMutex reportWriteMutex;

const QString W358REPORTFILE = QStringLiteral("W358REPORTFILE");
const QString W358REPORT = QStringLiteral("W358REPORT");
const QString W358REPORTRESULT = QStringLiteral("W358REPORTRESULT");
const QString W358TESTSNAME = QStringLiteral("W358TESTSNAME");
const QString W358REPORTHOLDER = QStringLiteral("W358REPORTHOLDER");
const QString W358REPORTUNHELD = QStringLiteral("W358REPORTUNHELD");
