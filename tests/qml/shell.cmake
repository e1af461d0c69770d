# Qt Quick tests of the shell: theme, shared components, main window, tool grid, About page.
pelko_add_quick_test(tst_shell
    QMLDIR ${CMAKE_CURRENT_LIST_DIR}/shell
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/tst_shell.cpp
            ${CMAKE_CURRENT_LIST_DIR}/shell/shelltestsetup.h
            ${PROJECT_SOURCE_DIR}/tests/qmltestsetup.h)
# The check for QML warnings itself, with the shell runner on documents that warn on
# purpose: the run must fail in each function that warned.
add_test(NAME tst_qmlwarningcheck
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/warningcheck/check.sh ${PELKO_ISOLATE} $<TARGET_FILE:tst_shell>
            ${CMAKE_CURRENT_LIST_DIR}/warningcheck)
set_tests_properties(tst_qmlwarningcheck PROPERTIES TIMEOUT 120)
