# The layering as CMake declares it, for the check that each library's sources include only
# headers of the libraries it links (directly, or through their PUBLIC links): every library
# made by velamo_library, with its sources and its links to other such libraries, written to a
# manifest that cmake/CheckLayering.cmake reads when the test runs.
function(velamo_write_layering_manifest manifest)
    get_property(libraries GLOBAL PROPERTY VELAMO_LIBRARY_TARGETS)
    set(text "set(LAYER_LIBRARIES ${libraries})\n")
    foreach(library IN LISTS libraries)
        get_target_property(source_dir ${library} SOURCE_DIR)
        get_target_property(sources ${library} SOURCES)
        set(absolute)
        foreach(source IN LISTS sources)
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
            list(APPEND absolute ${source})
        endforeach()
        get_target_property(links ${library} LINK_LIBRARIES)
        get_target_property(interface ${library} INTERFACE_LINK_LIBRARIES)
        set(linked)
        set(public)
        foreach(link IN LISTS links)
            if(link IN_LIST libraries)
                list(APPEND linked ${link})
            endif()
        endforeach()
        foreach(link IN LISTS interface)
            # A static library's private links stand here as $<LINK_ONLY:...>.
            if(link IN_LIST libraries)
                list(APPEND public ${link})
            endif()
        endforeach()
        string(APPEND text "set(LAYER_${library}_SOURCES ${absolute})\n"
                           "set(LAYER_${library}_LINKS ${linked})\n"
                           "set(LAYER_${library}_PUBLIC ${public})\n")
    endforeach()
    file(WRITE ${manifest} "${text}")
endfunction()

set(VELAMO_LAYERING_MANIFEST ${CMAKE_BINARY_DIR}/layering-manifest.cmake)
velamo_write_layering_manifest(${VELAMO_LAYERING_MANIFEST})
