/*
 * A single instance, created on first use and never freed, holds the build type read at
 * construction.
 */
#include "globalflags.h"

GlobalFlags::GlobalFlags(QObject *parent)
    : QObject(parent)
    , m_buildType(pelkoConfiguredBuildType())
{
}

GlobalFlags *GlobalFlags::instance()
{
    static GlobalFlags *flags = new GlobalFlags();
    return flags;
}
