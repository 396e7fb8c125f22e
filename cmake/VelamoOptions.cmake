# One interface target carries warnings and Qt defines for every target of the project.
add_library(velamo_options INTERFACE)
target_compile_options(velamo_options INTERFACE -Wall -Wextra -pedantic -Wnon-virtual-dtor)
if(VELAMO_WERROR)
    target_compile_options(velamo_options INTERFACE -Werror)
    target_compile_definitions(velamo_options INTERFACE _GLIBCXX_ASSERTIONS)
endif()
target_compile_definitions(velamo_options INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING QT_NO_FOREACH
    QT_DISABLE_DEPRECATED_BEFORE=0x060000)

# velamo_library(NAME SOURCES... [LIBS ...] [PRIVATE_LIBS ...]): a static library of one src/
# folder. LIBS are linked PUBLIC (its headers include theirs), PRIVATE_LIBS only by its sources.
# src/ is the public include root, so every include names its folder ("base/Gbk.h") and shows
# its layer; the library's own folder is not published.
function(velamo_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC velamo_options ${ARG_LIBS})
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# velamo_test(NAME SOURCES... [LIBS ...] [LABELS ...] [TIMEOUT s] [POSTGRES] [TEMPLATE] [PICTURES]):
# one Qt Test program under ctest, headless. It links Qt Test and LIBS only: a test names the
# test support it uses (velamo_testsupport_core, _gui or _main, see tests/support).
# TEMPLATE, PICTURES: the template database, the pictures, are built beside the program before
# the test runs (the test reads them from VELAMO_BIN_DIR).
# POSTGRES: the test runs a second time as ${name}_postgresql on the PostgreSQL cluster that
# scripts/test starts (label "postgresql"; skipped when there is none).
# Label "core": the program stands on the cores alone; core_loads_no_widgets checks that it loads
# no widget library.
function(velamo_test name)
    cmake_parse_arguments(ARG "POSTGRES;TEMPLATE;PICTURES" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE velamo_options Qt6::Test ${ARG_LIBS})
    foreach(beside IN ITEMS TEMPLATE PICTURES)
        string(TOLOWER ${beside} target)
        if(ARG_${beside} AND TARGET velamo_${target})
            add_dependencies(${name} velamo_${target})
        endif()
    endforeach()
    add_test(NAME ${name} COMMAND ${name})
    if("core" IN_LIST ARG_LABELS)
        set_property(GLOBAL APPEND PROPERTY VELAMO_CORE_TESTS ${name})
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set(environment "QT_QPA_PLATFORM=offscreen;VELAMO_BIN_DIR=${CMAKE_BINARY_DIR}/bin;VELAMO_SOURCE_DIR=${CMAKE_SOURCE_DIR};QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox;QTWEBENGINE_DISABLE_SANDBOX=1")
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${environment}" TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
    if(ARG_POSTGRES)
        add_test(NAME ${name}_postgresql COMMAND ${name})
        set_tests_properties(${name}_postgresql PROPERTIES
            ENVIRONMENT "${environment};VELAMO_TEST_ENGINE=postgresql" TIMEOUT ${ARG_TIMEOUT}
            LABELS "${ARG_LABELS};postgresql" SKIP_RETURN_CODE 77)
    endif()
endfunction()

# velamo_bench(NAME SOURCES... [LIBS ...]): a Google Benchmark program under bench/.
function(velamo_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    target_link_libraries(${name} PRIVATE velamo_options benchmark::benchmark ${ARG_LIBS})
endfunction()
