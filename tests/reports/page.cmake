# Qt Quick tests of the report processor page with the real controller, database and files.
pelko_add_quick_test(tst_reportpage
    QMLDIR ${CMAKE_CURRENT_LIST_DIR}/page
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/page/tst_reportpage.cpp
            ${CMAKE_CURRENT_LIST_DIR}/page/reportpagetestsetup.h
            ${CMAKE_CURRENT_LIST_DIR}/page/reportcorpus.h
            ${PROJECT_SOURCE_DIR}/tests/qmltestsetup.h
            ${PROJECT_SOURCE_DIR}/tests/threadgate.h
            ${CMAKE_CURRENT_LIST_DIR}/heldfiletask.h
    TIMEOUT 600)
