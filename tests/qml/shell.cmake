# Qt Quick tests of the shell: theme, shared components, main window, tool grid, About page.
pelko_add_quick_test(tst_shell
    QMLDIR ${CMAKE_CURRENT_LIST_DIR}/shell
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/tst_shell.cpp
            ${CMAKE_CURRENT_LIST_DIR}/shell/shelltestsetup.h
            ${PROJECT_SOURCE_DIR}/tests/qmltestsetup.h)
# The copy tests read the system clipboard, which every test on the same display shares.
set_tests_properties(tst_shell PROPERTIES RESOURCE_LOCK system_clipboard)
