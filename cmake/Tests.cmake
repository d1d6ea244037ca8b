# One test program per folder under tests/ that holds .cpp files: tests/services -> test_services,
# tests/platform/gfx -> test_platform_gfx. Tests run from the build tree with the generated
# installation at PELAGON_PROGRAM_FOLDER and the sources at PELAGON_SOURCE_DIR.
find_package(GTest REQUIRED)
find_package(PNG REQUIRED)
include(GoogleTest)

file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp)
# The fuzz targets and their driver are built by cmake/Fuzz.cmake.
list(FILTER test_sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/tests/fuzz/")
set(test_dirs "")
foreach(src IN LISTS test_sources)
    get_filename_component(dir ${src} DIRECTORY)
    list(APPEND test_dirs ${dir})
endforeach()
list(REMOVE_DUPLICATES test_dirs)

# Mesa's software renderer starts a rasterizer thread a processor for every context: with several
# test programs side by side the machine spends its time switching between them, and a test's
# time grows with the load. Two a program keep the threaded rasterizer and the pictures the same.
set(PELAGON_TEST_ENV
    ${PELAGON_SANITIZER_ENV}
    "LP_NUM_THREADS=2"
    "PELAGON_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "PELAGON_PROGRAM_FOLDER=${PELAGON_PROGRAM_FOLDER}"
    "PELAGON_BUILD_DIR=${CMAKE_BINARY_DIR}"
    "PELAGON_NONINTERACTIVE=1"
    "SDL_AUDIODRIVER=dummy"
    "LIBGL_ALWAYS_SOFTWARE=1"
    ${PELAGON_REGISTRY_ENV})

# The device's own tests run a second time, named Offscreen.*, with every frame drawn through
# the OpenGL device's offscreen back buffer (the path of render targets and of back buffers
# whose size differs from the window), so both present paths stay tested.
set(PELAGON_OFFSCREEN_TEST_DIRS "platform/gfx")

foreach(dir IN LISTS test_dirs)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${dir})
    string(REPLACE "/" "_" suffix "${rel}")
    set(target test_${suffix})
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    add_executable(${target} ${sources})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE pelagon_tools pelagon_core GTest::gtest GTest::gtest_main
        GTest::gmock PNG::PNG)
    # The platform's own tests may reach the libraries under it; every other test may not.
    if(rel MATCHES "^platform(/|$)")
        target_link_libraries(${target} PRIVATE pelagon_deps_platform)
    else()
        pelagon_block_platform_headers(${target})
    endif()
    add_dependencies(${target} installation)
    # Every test runs on an X server of its own.
    set_target_properties(${target} PROPERTIES
        CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/own-display.sh)
    # A test that runs the program itself starts and ends it several times, each end with its
    # leak check; on a loaded machine that takes minutes. The timeout only catches a hang.
    set(timeout 120)
    if(rel MATCHES "^app/run$")
        set(timeout 600)
    endif()
    # Listing the tests starts an X server for the program too: give it the time a loaded
    # machine takes.
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        TEST_LIST ${target}_TESTS
        PROPERTIES TIMEOUT ${timeout})
    # gtest_discover_tests splits a list-valued ENVIRONMENT into separate properties, so only
    # its first variable would arrive; the environment is set by a file ctest reads after the
    # discovered tests instead.
    set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
    file(WRITE ${env_file}
        "foreach(t IN LISTS ${target}_TESTS)\n"
        "    set_tests_properties(\"\${t}\" PROPERTIES ENVIRONMENT \"${PELAGON_TEST_ENV}\")\n"
        "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
    if(rel IN_LIST PELAGON_OFFSCREEN_TEST_DIRS)
        gtest_discover_tests(${target}
            DISCOVERY_MODE PRE_TEST
            TEST_PREFIX "Offscreen."
            TEST_LIST ${target}_OFFSCREEN_TESTS
            PROPERTIES TIMEOUT 120)
        set(offscreen_env_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_offscreen_environment.cmake)
        file(WRITE ${offscreen_env_file}
            "foreach(t IN LISTS ${target}_OFFSCREEN_TESTS)\n"
            "    set_tests_properties(\"\${t}\" PROPERTIES ENVIRONMENT "
            "\"${PELAGON_TEST_ENV};PELAGON_GL_OFFSCREEN=1\")\n"
            "endforeach()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${offscreen_env_file})
    endif()
endforeach()

# The tree is formatted by the repository's .clang-format (clang-format 14, from .ci/packages.txt).
find_program(PELAGON_CLANG_FORMAT NAMES clang-format-14 clang-format)
if(NOT PELAGON_CLANG_FORMAT)
    set(PELAGON_CLANG_FORMAT clang-format)
endif()
add_test(NAME ClangFormatTest.TreeIsFormatted
    COMMAND ${CMAKE_SOURCE_DIR}/tests/check-format.sh ${CMAKE_SOURCE_DIR} ${PELAGON_CLANG_FORMAT})
set_tests_properties(ClangFormatTest.TreeIsFormatted PROPERTIES TIMEOUT 120)
