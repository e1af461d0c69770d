/*
 * Runs the reportpage Qt Quick tests, with ReportPageTestSetup publishing their helper objects to
 * the documents.
 */
#include "reportpagetestsetup.h"

#include <QtQuickTest>

QUICK_TEST_MAIN_WITH_SETUP(reportpage, ReportPageTestSetup)
