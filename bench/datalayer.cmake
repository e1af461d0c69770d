# Parse-and-write benchmark of the report data layer (run by hand; prints its figures).
# The corpus generator gen_corpus.py beside it is shared with the other benchmarks.
find_package(SQLite3)
add_executable(bench_reportwrite ${CMAKE_CURRENT_LIST_DIR}/bench_reportwrite.cpp)
target_link_libraries(bench_reportwrite PRIVATE pelkotools pelko_resources pelko_buildtype_TEST)
target_compile_definitions(bench_reportwrite PRIVATE PELKO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
if(SQLite3_FOUND)
    # Counts the commits per file through SQLite's commit hook.
    target_link_libraries(bench_reportwrite PRIVATE SQLite::SQLite3)
    target_compile_definitions(bench_reportwrite PRIVATE PELKO_BENCH_COMMIT_HOOK)
endif()
