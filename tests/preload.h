#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment of a child process that runs with a library of the tests preloaded,
// which stands in for some functions of the C library or another library.
inline void preloadLibrary(QProcessEnvironment &environment, const QString &library)
{
    environment.insert(QStringLiteral("LD_PRELOAD"), library);
    // A sanitizer build's child then has its runtime after the preloaded library.
    QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.isEmpty())
        asan += QLatin1Char(':');
    environment.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral("verify_asan_link_order=0"));
}
