# pelko_add_qml_resources(<variable> <resource file>...)
# Compiles the QML and JavaScript documents of the resource files ahead of time and embeds
# the resource files, as Qt's qtquick_compiler_add_resources does, and sets <variable> to
# the sources to build: one compilation unit per document, the loader that registers them
# and the embedded resources.
#
# Unlike Qt's function, the resource file that qmlcachegen derives from each one at configure
# time is written only when its content changes: configuring an unchanged tree again then
# leaves rcc, the compiler and the linker nothing to do. An edit of one document compiles
# that document again and embeds its resource file again, and nothing else.

include(${CMAKE_CURRENT_LIST_DIR}/writeifchanged.cmake)
find_program(PELKO_QMLCACHEGEN qmlcachegen PATHS ${_qt5Core_install_prefix}/lib/qt5/bin /usr/lib/qt5/bin
    NO_DEFAULT_PATH REQUIRED)

# The compilation unit of one document, named as Qt's function names it.
function(pelko_qml_unit_name variable document)
    file(RELATIVE_PATH path ${CMAKE_CURRENT_SOURCE_DIR} ${document})
    string(REPLACE ".qml" "_qml" path ${path})
    string(REPLACE ".js" "_js" path ${path})
    string(REPLACE ".mjs" "_mjs" path ${path})
    string(REPLACE "/" "_" path ${path})
    set(${variable} ${CMAKE_CURRENT_BINARY_DIR}/${path}.cpp PARENT_SCOPE)
endfunction()

# Adds the build of the compilation units of the documents in <qrc> to <units_var>; sets
# <has_units_var> when it has any.
function(pelko_add_qml_units units_var has_units_var qrc)
    get_target_property(rcc ${Qt5Core_RCC_EXECUTABLE} IMPORTED_LOCATION)
    execute_process(COMMAND ${rcc} -list ${qrc} OUTPUT_VARIABLE listed RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "rcc cannot read ${qrc}")
    endif()
    string(REGEX REPLACE "[\r\n]+" ";" listed "${listed}")
    set(units ${${units_var}})
    set(has_units OFF)
    foreach(document ${listed})
        if(document MATCHES "\\.(qml|js|mjs)$")
            pelko_qml_unit_name(unit ${document})
            add_custom_command(OUTPUT ${unit}
                COMMAND ${PELKO_QMLCACHEGEN} --resource=${qrc} ${document} -o ${unit}
                DEPENDS ${document} ${qrc} VERBATIM)
            list(APPEND units ${unit})
            set(has_units ON)
        endif()
    endforeach()
    set(${units_var} ${units} PARENT_SCOPE)
    set(${has_units_var} ${has_units} PARENT_SCOPE)
endfunction()

function(pelko_add_qml_resources variable)
    set(units)
    set(filtered_files)
    set(compiled_files)
    set(mappings)
    foreach(qrc ${ARGN})
        get_filename_component(qrc ${qrc} ABSOLUTE)
        get_filename_component(base ${qrc} NAME_WE)
        set(filtered ${CMAKE_CURRENT_BINARY_DIR}/${base}_qmlcache.qrc)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qrc})

        # The resource file that rcc embeds, derived by qmlcachegen into a scratch file first
        # (beside it: the paths in it are relative to its folder).
        set(scratch ${filtered}.new)
        execute_process(COMMAND ${PELKO_QMLCACHEGEN} --filter-resource-file ${qrc} -o ${scratch}
            RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "qmlcachegen cannot filter ${qrc}")
        endif()
        file(READ ${scratch} content)
        file(REMOVE ${scratch})
        pelko_write_if_changed(${filtered} "${content}")
        list(APPEND filtered_files ${filtered})
        list(APPEND mappings --resource-file-mapping=${qrc}=${filtered})

        pelko_add_qml_units(units has_units ${qrc})
        if(has_units)
            list(APPEND compiled_files ${qrc})
        endif()
    endforeach()

    if(compiled_files)
        set(loader ${CMAKE_CURRENT_BINARY_DIR}/qmlcache_loader.cpp)
        add_custom_command(OUTPUT ${loader}
            COMMAND ${PELKO_QMLCACHEGEN} ${mappings} ${compiled_files} -o ${loader}
            DEPENDS ${compiled_files} VERBATIM)
        list(APPEND units ${loader})
    endif()

    qt5_add_resources(embedded ${filtered_files})
    set(${variable} ${embedded} ${units} PARENT_SCOPE)
endfunction()
