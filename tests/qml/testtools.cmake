# Qt Quick tests of the test page of TEST builds, with the real comparison runner and
# program and a VIN decoder that talks to the local HTTPS server.
pelko_add_quick_test(tst_testtools
    QMLDIR ${CMAKE_CURRENT_LIST_DIR}/testtools
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/testtools/tst_testtools.cpp
            ${CMAKE_CURRENT_LIST_DIR}/testtools/testtoolstestsetup.h
            ${PROJECT_SOURCE_DIR}/tests/vin/page/vinpagetestsetup.h
            ${PROJECT_SOURCE_DIR}/tests/qmltestsetup.h)
target_include_directories(tst_testtools PRIVATE ${PROJECT_SOURCE_DIR}/tests/vin/page)
target_link_libraries(tst_testtools PRIVATE pelko_vintestserver pelko_tool_resources)
