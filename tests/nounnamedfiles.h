#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment of a child process that runs as on a file system without unnamed files
// (O_TMPFILE), such as vfat or a network share: the preloaded library of
// nounnamedfiles.cpp refuses them.
inline void preloadNoUnnamedFiles(QProcessEnvironment &environment)
{
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PELKO_NOUNNAMEDFILES));
    // A sanitizer build's child then has its runtime after the preloaded library.
    QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.isEmpty())
        asan += QLatin1Char(':');
    environment.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral("verify_asan_link_order=0"));
}
