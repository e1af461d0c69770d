#pragma once

#include "preload.h"

// The environment of a child process that runs as on a file system without unnamed files
// (O_TMPFILE), such as vfat or a network share: the preloaded library of
// nounnamedfiles.cpp refuses them.
inline void preloadNoUnnamedFiles(QProcessEnvironment &environment)
{
    preloadLibrary(environment, QStringLiteral(PELKO_NOUNNAMEDFILES));
}
