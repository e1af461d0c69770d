# Qt Quick tests of the VIN page and its table and warning list, on the real decoder
# against the local HTTPS server.
pelko_add_quick_test(tst_vinpage
    QMLDIR ${CMAKE_CURRENT_LIST_DIR}/page
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/page/tst_vinpage.cpp
            ${CMAKE_CURRENT_LIST_DIR}/page/vinpagetestsetup.h
            ${PROJECT_SOURCE_DIR}/tests/qmltestsetup.h)
target_link_libraries(tst_vinpage PRIVATE pelko_vintestserver)
