/*
 * Runs the comparison page's QML tests with the compareFiles helper published.
 */
#include "dbcomparepagetestsetup.h"

#include <QtQuickTest>

QUICK_TEST_MAIN_WITH_SETUP(dbcomparepage, DBComparePageTestSetup)
