# Qt Quick tests of the comparison page with the real runner and comparison program.
pelko_add_quick_test(tst_dbcomparepage
    QMLDIR ${CMAKE_CURRENT_LIST_DIR}/page
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/page/tst_dbcomparepage.cpp
            ${CMAKE_CURRENT_LIST_DIR}/page/dbcomparepagetestsetup.h
            ${PROJECT_SOURCE_DIR}/tests/qmltestsetup.h)
target_link_libraries(tst_dbcomparepage PRIVATE pelko_tool_resources)
