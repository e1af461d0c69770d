# Gas-weight units: the unit table, the persisted selection and the display texts.
pelko_add_test(tst_unitconv SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_unitconv.cpp)
