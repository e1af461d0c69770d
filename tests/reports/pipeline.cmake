# Tests of the report processing pipeline: collection, statistics and deletion, export and
# its stop within a statement, the per-file task and the controller, and recovery from a
# killed run.
pelko_add_test(tst_fileglobberworker SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fileglobberworker.cpp)
pelko_add_test(tst_creportdbops SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_creportdbops.cpp)
pelko_add_test(tst_creportexp SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_creportexp.cpp)
pelko_add_test(tst_creportexpstop SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_creportexpstop.cpp)
pelko_add_test(tst_creportprocfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_creportprocfile.cpp)
pelko_add_test(tst_creportproc SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_creportproc.cpp
               ${CMAKE_CURRENT_LIST_DIR}/heldfiletask.h)
pelko_add_test(tst_reportholders SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reportholders.cpp)
pelko_add_test(tst_reportsequences SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reportsequences.cpp)
pelko_add_test(tst_creportstop SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_creportstop.cpp)

# The child of the kill test: the benchmark program, which processes a folder with the real
# controller and ends with its counters.
add_executable(tst_killrecovery_child ${PROJECT_SOURCE_DIR}/bench/report_bench.cpp)
target_link_libraries(tst_killrecovery_child PRIVATE pelkotools pelko_resources pelko_buildtype_TEST)
pelko_add_test(tst_killrecovery SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_killrecovery.cpp TIMEOUT 600)
target_compile_definitions(tst_killrecovery PRIVATE PELKO_PIPELINE_CHILD="$<TARGET_FILE:tst_killrecovery_child>")
add_dependencies(tst_killrecovery tst_killrecovery_child)
