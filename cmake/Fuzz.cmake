# Fuzz targets: every tests/fuzz/targets/<Name>.cpp is one target, fuzz_<Name>, that hands an
# input to one parser of outside input. Its seed corpus (build/<preset>/fuzz/seeds/<Name>/) is
# written by fuzz_seed_corpus with the project's own writers; inputs that once broke a parser
# are kept under tests/fuzz/regressions/<Name>/.
#
# With PELAGON_FUZZ (clang only) the whole build is instrumented for libFuzzer and the targets
# are libFuzzer programs (scripts/fuzz runs them). Otherwise each target is linked with a plain
# driver, and the test build replays its seeds and regressions once as a test of its own, so
# that every target keeps building and every old input keeps passing.
file(GLOB fuzz_target_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/targets/*.cpp)
list(SORT fuzz_target_sources)

add_library(pelagon_fuzz_support STATIC ${CMAKE_SOURCE_DIR}/tests/fuzz/FuzzTarget.cpp)
target_include_directories(pelagon_fuzz_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(pelagon_fuzz_support PUBLIC pelagon_tools pelagon_core)
pelagon_block_platform_headers(pelagon_fuzz_support)

add_executable(fuzz_seed_corpus ${CMAKE_SOURCE_DIR}/tests/fuzz/SeedCorpus.cpp)
target_link_libraries(fuzz_seed_corpus PRIVATE pelagon_tools)
pelagon_block_platform_headers(fuzz_seed_corpus)
set(PELAGON_FUZZ_SEEDS ${CMAKE_BINARY_DIR}/fuzz/seeds)
set(fuzz_seed_stamp ${CMAKE_BINARY_DIR}/stamps/fuzz_seeds.stamp)
file(GLOB_RECURSE fuzz_content CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
add_custom_command(
    OUTPUT ${fuzz_seed_stamp}
    COMMAND ${CMAKE_COMMAND} -E env ${PELAGON_SANITIZER_ENV}
            $<TARGET_FILE:fuzz_seed_corpus> ${PELAGON_FUZZ_SEEDS} ${CMAKE_SOURCE_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${fuzz_seed_stamp}
    DEPENDS fuzz_seed_corpus ${fuzz_content}
    COMMENT "Writing the fuzz seed corpus"
    VERBATIM)
add_custom_target(fuzz_seeds ALL DEPENDS ${fuzz_seed_stamp})

add_custom_target(fuzz_all)
add_dependencies(fuzz_all fuzz_seeds)
foreach(src IN LISTS fuzz_target_sources)
    get_filename_component(name ${src} NAME_WE)
    set(target fuzz_${name})
    if(PELAGON_FUZZ)
        add_executable(${target} ${src})
        target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    else()
        add_executable(${target} ${src} ${CMAKE_SOURCE_DIR}/tests/fuzz/FuzzMain.cpp)
    endif()
    target_link_libraries(${target} PRIVATE pelagon_fuzz_support)
    pelagon_block_platform_headers(${target})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(fuzz_all ${target})
    if(PELAGON_TESTS AND NOT PELAGON_FUZZ)
        add_dependencies(${target} fuzz_seeds)
        add_test(NAME FuzzReplay.${name}
                 COMMAND ${target} ${PELAGON_FUZZ_SEEDS}/${name}
                         ${CMAKE_SOURCE_DIR}/tests/fuzz/regressions/${name})
        set_tests_properties(FuzzReplay.${name} PROPERTIES
            ENVIRONMENT "${PELAGON_TEST_ENV}" TIMEOUT 120)
    endif()
endforeach()
