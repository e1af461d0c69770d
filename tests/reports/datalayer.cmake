# Report data layer: counters, report parser and database writer.
pelko_add_test(tst_creportcounter SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_creportcounter.cpp)
pelko_add_test(tst_creportparser SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_creportparser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reportlogcollector.h)
pelko_add_test(tst_creportwriter SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_creportwriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reportlogcollector.h)
