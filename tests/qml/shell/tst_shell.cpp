/*
 * Runs the shell QML tests with ShellTestSetup preparing each engine.
 */
#include "shelltestsetup.h"

#include <QtQuickTest>

QUICK_TEST_MAIN_WITH_SETUP(shell, ShellTestSetup)
