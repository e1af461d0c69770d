/*
 * Runs the QML cases of vinpage, each engine prepared by VinPageTestSetup.
 */
#include "vinpagetestsetup.h"

#include <QtQuickTest>

QUICK_TEST_MAIN_WITH_SETUP(vinpage, VinPageTestSetup)
