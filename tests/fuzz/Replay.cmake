# Every fuzz target also builds as a plain program that replays its committed corpus (and the
# crash inputs kept beside it) under ctest, with whatever compiler builds the project.
# velamo_fuzz_replay(NAME SOURCE CORPUS LIBS...)
function(velamo_fuzz_replay name source corpus)
    add_executable(${name} ${source} ${CMAKE_CURRENT_LIST_DIR}/ReplayMain.cpp)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE velamo_options ${ARGN})
    set(inputs ${CMAKE_CURRENT_LIST_DIR}/corpus/${corpus})
    # Inputs that once made a target fail are kept under crashes/, one folder per target.
    if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/crashes/${corpus})
        list(APPEND inputs ${CMAKE_CURRENT_LIST_DIR}/crashes/${corpus})
    endif()
    add_test(NAME ${name} COMMAND ${name} ${inputs})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()

velamo_fuzz_replay(replay_decodetext ${CMAKE_CURRENT_LIST_DIR}/fuzz_decodetext.cpp decodetext
                   velamo_protocol)
velamo_fuzz_replay(replay_htep_receive ${CMAKE_CURRENT_LIST_DIR}/fuzz_htep_receive.cpp htep
                   velamo_protocol)
velamo_fuzz_replay(replay_syncdocument ${CMAKE_CURRENT_LIST_DIR}/fuzz_syncdocument.cpp sync
                   velamo_sync_core Qt6::Sql)
