# Compiles the executable's Windows resources with windres and checks what the compiled
# resources hold: the icon group with its seven sizes (the 256 one PNG-compressed), the
# version record and the manifest.
# cmake -DWINDRES=<windres> -DRC=<pelko_tools.rc> -DWORK=<folder> -P checkresources.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# windres finds the files the script names beside it, as in the Windows build.
execute_process(COMMAND ${WINDRES} -O coff -i ${RC} -o ${WORK}/pelko_tools_res.o
    RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "windres cannot compile ${RC}:\n${errors}")
endif()
# Read back from the compiled object, as resource script text.
execute_process(COMMAND ${WINDRES} -J coff -i ${WORK}/pelko_tools_res.o -O rc -o ${WORK}/readback.rc
    RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "windres cannot read back the compiled resources:\n${errors}")
endif()
file(READ ${WORK}/readback.rc text)

set(failures "")
function(expect what pattern)
    string(REGEX MATCH "${pattern}" found "${text}")
    if(NOT found)
        set(failures "${failures}\n  ${what}" PARENT_SCOPE)
    endif()
endfunction()

# The icon group: the width and height bytes of each entry, as octal escapes (0 = 256).
expect("an icon group named IDI_ICON1" "\"IDI_ICON1\" 14 /\\* RT_GROUP_ICON \\*/")
expect("seven icon images" "Has 7 elements")
foreach(size 020 030 040 060 100 200 000)
    expect("the icon size ${size} (octal)" "\"\\\\${size}\\\\${size}\\\\000\\\\000\", 1, 32")
endforeach()
# The 256 one's image starts with the PNG signature, read as a little-endian word.
string(REGEX MATCH "\"\\\\000\\\\000\\\\000\\\\000\", 1, 32, 0x[0-9a-f]+L, ([0-9]+)" found "${text}")
if(found)
    set(index ${CMAKE_MATCH_1})
    expect("the 256 image PNG-compressed" "\n${index} 3 /\\* RT_ICON \\*/\nBEGIN\n +0x474e5089L")
endif()

# The version record: 0.0.0.0 (windres leaves out version numbers that are all 0).
expect("a version record" "\n1 VERSIONINFO\n")
string(REGEX MATCH " (FILE|PRODUCT)VERSION [^\n]*[1-9]" found "${text}")
if(found)
    string(APPEND failures "\n  file and product version 0.0.0.0, not '${found}'")
endif()
expect("ProductName PELKO_Tools" "VALUE \"ProductName\", \"PELKO_Tools\"\n")
expect("ProductVersion 0.0.0.0" "VALUE \"ProductVersion\", \"0.0.0.0\"\n")
expect("FileVersion 0.0.0.0" "VALUE \"FileVersion\", \"0.0.0.0\"\n")
expect("OriginalFilename PELKO_Tools.exe" "VALUE \"OriginalFilename\", \"PELKO_Tools.exe\"\n")

# The manifest: the invoking user's rights and the common controls version 6.
expect("a manifest" "\n1 24 /\\* RT_MANIFEST \\*/\n")
expect("the manifest's asInvoker level" "requestedExecutionLevel level=\"\"asInvoker\"\"")
expect("the manifest's common controls 6" "name=\"\"Microsoft.Windows.Common-Controls\"\" version=\"\"6.0.0.0\"\"")

if(failures)
    message(FATAL_ERROR "The compiled resources of ${RC} lack:${failures}")
endif()
message(STATUS "Windows resources of ${RC}: icon group, version record and manifest present")
