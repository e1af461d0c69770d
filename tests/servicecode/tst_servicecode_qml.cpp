/*
 * Runs the QML cases of servicecode, each engine prepared by ServiceCodeTestSetup.
 */
#include "servicecodetestsetup.h"

#include <QtQuickTest>

QUICK_TEST_MAIN_WITH_SETUP(servicecode, ServiceCodeTestSetup)
