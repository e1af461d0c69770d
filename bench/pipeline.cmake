# Benchmark of the report processing pipeline (run by hand through run_pipeline_bench.sh):
# report_bench runs the real controller over a folder; sqlite_floor inserts the same rows
# with plain SQLite, the rate the processing is measured against.
add_executable(report_bench ${CMAKE_CURRENT_LIST_DIR}/report_bench.cpp)
target_link_libraries(report_bench PRIVATE pelkotools pelko_resources pelko_buildtype_TEST)

find_package(SQLite3)
if(SQLite3_FOUND)
    add_executable(sqlite_floor ${CMAKE_CURRENT_LIST_DIR}/sqlite_floor.cpp)
    target_link_libraries(sqlite_floor PRIVATE SQLite::SQLite3)
endif()
