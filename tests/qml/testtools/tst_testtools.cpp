/*
 * Runs the testtools Qt Quick tests, with TestToolsTestSetup preparing the application and
 * engines.
 */
#include "testtoolstestsetup.h"

#include <QtQuickTest>

QUICK_TEST_MAIN_WITH_SETUP(testtools, TestToolsTestSetup)
