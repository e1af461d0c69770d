# pelko_write_if_changed(<file> <content>)
# Writes <content> to <file> at configure time unless the file already holds it, so that
# its time stays and configuring an unchanged tree again gives the build nothing to redo.
include_guard(GLOBAL)

function(pelko_write_if_changed file content)
    if(EXISTS ${file})
        file(READ ${file} old)
        if(old STREQUAL content)
            return()
        endif()
    endif()
    file(WRITE ${file} "${content}")
endfunction()
