# Tests of the report processing pipeline: collection, statistics and deletion, export,
# the per-file task and the controller, and recovery from a killed run.
pelko_add_test(tst_fileglobberworker SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fileglobberworker.cpp)
pelko_add_test(tst_creportdbops SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_creportdbops.cpp)
pelko_add_test(tst_creportexp SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_creportexp.cpp)
pelko_add_test(tst_creportprocfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_creportprocfile.cpp)
pelko_add_test(tst_creportproc SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_creportproc.cpp)
