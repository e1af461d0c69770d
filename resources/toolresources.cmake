# Programs that the application installs into the "tools" folder of its application-data
# folder travel in the resources under "/Others/tools/", each with its ".hash" companion
# (the file's complete base name + ".hash") whose first line is the program's SHA-256 in
# lower-case hexadecimal. GlobalUtility::copyToAppData compares that line with the one of
# the installed copy and installs the program again when it changed.
#
# pelko_add_tool_resources(<library> PROGRAM <executable target> NAME <file name>)
# makes an object library whose resources hold the built program as
# ":/Others/tools/<file name>" and its hash file; the resources are registered by linking
# the library. Generator expressions let the program target be defined after this call.
include(${CMAKE_CURRENT_LIST_DIR}/writeifchanged.cmake)
set(PELKO_TOOL_HASH_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/writetoolhash.cmake CACHE INTERNAL "Writes the hash file of an embedded program")

function(pelko_add_tool_resources library)
    cmake_parse_arguments(R "" "PROGRAM;NAME" "" ${ARGN})
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${library})
    get_filename_component(base ${R_NAME} NAME_WLE)
    set(program ${dir}/${R_NAME})
    set(hash ${dir}/${base}.hash)
    set(qrc ${dir}/${library}.qrc)
    set(source ${dir}/qrc_${library}.cpp)

    add_custom_command(OUTPUT ${program} ${hash}
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${R_PROGRAM}> ${program}
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=${program} -DHASH_FILE=${hash} -P ${PELKO_TOOL_HASH_SCRIPT}
        DEPENDS ${R_PROGRAM} ${PELKO_TOOL_HASH_SCRIPT}
        COMMENT "Hashing ${R_NAME} for the resources")
    string(CONCAT content
        "<RCC>\n  <qresource prefix=\"/Others/tools\">\n"
        "    <file alias=\"${R_NAME}\">${program}</file>\n"
        "    <file alias=\"${base}.hash\">${hash}</file>\n"
        "  </qresource>\n</RCC>\n")
    pelko_write_if_changed(${qrc} "${content}")
    add_custom_command(OUTPUT ${source}
        COMMAND Qt5::rcc --name ${library} --output ${source} ${qrc}
        DEPENDS ${qrc} ${program} ${hash}
        COMMENT "Embedding ${R_NAME}")
    add_library(${library} OBJECT ${source})
    target_link_libraries(${library} PRIVATE Qt5::Core)
endfunction()
