# The runner with real child processes: a stand-in program of the tests, embedded and
# installed exactly as the comparison program is.
add_executable(dbcompare_standin ${CMAKE_CURRENT_LIST_DIR}/runner/standin.cpp)
pelko_add_tool_resources(dbcompare_standin_resources PROGRAM dbcompare_standin NAME vyt-dbcompare.exe)
pelko_add_test(tst_dbcompare SOURCES ${CMAKE_CURRENT_LIST_DIR}/runner/tst_dbcompare.cpp
    LIBS dbcompare_standin_resources)

# The runner with the comparison program itself, on real SQLite files.
pelko_add_test(tst_dbcompare_program_run SOURCES ${CMAKE_CURRENT_LIST_DIR}/runner/tst_dbcompareprogramrun.cpp
    LIBS pelko_tool_resources)
