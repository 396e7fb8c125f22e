# cmake -DMANIFEST=FILE -DSRC_ROOT=DIR -P CheckLayering.cmake
# Reads the manifest of cmake/VelamoLayering.cmake and fails, naming each case, when a source
# of a library includes ("folder/Header.h", from SRC_ROOT) a header that belongs to a library
# it neither links nor reaches through the PUBLIC links of what it links, or a header that no
# library lists among its sources.
cmake_minimum_required(VERSION 3.25)
include(${MANIFEST})

foreach(library IN LISTS LAYER_LIBRARIES)
    foreach(source IN LISTS LAYER_${library}_SOURCES)
        if(source MATCHES "\\.h$")
            file(RELATIVE_PATH header ${SRC_ROOT} ${source})
            string(MAKE_C_IDENTIFIER "${header}" key)
            set(OWNER_${key} ${library})
        endif()
    endforeach()
endforeach()

set(faults)
foreach(library IN LISTS LAYER_LIBRARIES)
    # What the library reaches: itself, what it links, and the PUBLIC links of those, on down.
    set(reached ${library} ${LAYER_${library}_LINKS})
    set(queue ${LAYER_${library}_LINKS})
    while(queue)
        list(POP_FRONT queue next)
        foreach(public IN LISTS LAYER_${next}_PUBLIC)
            if(NOT public IN_LIST reached)
                list(APPEND reached ${public})
                list(APPEND queue ${public})
            endif()
        endforeach()
    endwhile()

    foreach(source IN LISTS LAYER_${library}_SOURCES)
        file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
        file(RELATIVE_PATH shown ${SRC_ROOT} ${source})
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
            if(NOT EXISTS ${SRC_ROOT}/${header})
                continue() # generated or outside src/ (ui headers, moc files)
            endif()
            string(MAKE_C_IDENTIFIER "${header}" key)
            if(NOT DEFINED OWNER_${key})
                list(APPEND faults "${shown} (${library}) includes ${header}, which no library lists")
            elseif(NOT "${OWNER_${key}}" IN_LIST reached)
                list(APPEND faults
                     "${shown} (${library}) includes ${header} of ${OWNER_${key}}, which it does not link")
            endif()
        endforeach()
    endforeach()
endforeach()

if(faults)
    list(LENGTH faults count)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "${count} include(s) cross the declared links:\n  ${text}")
endif()
list(LENGTH LAYER_LIBRARIES count)
message(STATUS "the includes of ${count} libraries follow their links")
