# How the tree builds fast on a small machine. Nothing here changes what the programs do; each
# part can be switched off to compare.

set(VELAMO_LINKER "auto" CACHE STRING
    "Linker for -fuse-ld= (auto: mold, else lld, else the compiler's default; none: the default)")

# The linker. Linking the test programs against the static libraries with their debug
# information is most of the build after compiling; mold and lld do it several times faster.
if(VELAMO_LINKER STREQUAL "auto")
    include(CheckLinkerFlag)
    foreach(candidate IN ITEMS mold lld)
        check_linker_flag(CXX -fuse-ld=${candidate} VELAMO_HAVE_LINKER_${candidate})
        if(VELAMO_HAVE_LINKER_${candidate})
            set(velamo_linker ${candidate})
            break()
        endif()
    endforeach()
elseif(NOT VELAMO_LINKER STREQUAL "none")
    set(velamo_linker ${VELAMO_LINKER})
endif()
if(velamo_linker)
    add_link_options(-fuse-ld=${velamo_linker})
    message(STATUS "Linking with ${velamo_linker}")
endif()
