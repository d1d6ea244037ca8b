# Tools: tools/lib holds the writers (packages, images, WAV, .x text, effects) that the
# generators and the tests share; every tools/gen/<Name>.cpp is one generator program,
# run as "<Name> <program folder> <content source folder>".
file(GLOB_RECURSE tool_lib_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/lib/*.cpp)
if(NOT tool_lib_sources)
    set(tool_lib_sources ${CMAKE_BINARY_DIR}/stub_tools.cpp)
    file(WRITE ${tool_lib_sources} "// Placeholder until the tools have sources of their own.\n")
endif()
add_library(pelagon_tools STATIC ${tool_lib_sources})
target_include_directories(pelagon_tools PUBLIC ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(pelagon_tools PUBLIC pelagon_core)
pelagon_block_platform_headers(pelagon_tools)

# The test build keeps its registry under the build tree, so generators and tests never touch
# the user's own hives; the run build registers the installation for the user.
set(PELAGON_REGISTRY_ENV "")
if(PELAGON_TESTS)
    set(PELAGON_REGISTRY_ENV "PELAGON_REGISTRY_DIR=${CMAKE_BINARY_DIR}/registry")
endif()

file(GLOB generator_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen/*.cpp)
list(SORT generator_sources)
set(stamps "")
file(GLOB_RECURSE content_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
foreach(src IN LISTS generator_sources)
    get_filename_component(gen ${src} NAME_WE)
    add_executable(gen_${gen} ${src})
    target_link_libraries(gen_${gen} PRIVATE pelagon_tools)
    pelagon_block_platform_headers(gen_${gen})
    set(stamp ${CMAKE_BINARY_DIR}/stamps/gen_${gen}.stamp)
    add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PELAGON_PROGRAM_FOLDER}
        COMMAND ${CMAKE_COMMAND} -E env ${PELAGON_SANITIZER_ENV} ${PELAGON_REGISTRY_ENV}
                $<TARGET_FILE:gen_${gen}> ${PELAGON_PROGRAM_FOLDER} ${CMAKE_SOURCE_DIR}/content
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS gen_${gen} ${content_files}
        COMMENT "Generating installation content: ${gen}"
        VERBATIM)
    list(APPEND stamps ${stamp})
endforeach()

# The program folder under the build tree; the screensaver runs from it.
add_custom_target(installation ALL DEPENDS ${stamps})
if(TARGET Pelagon)
    add_custom_command(TARGET Pelagon POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PELAGON_PROGRAM_FOLDER}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Pelagon> ${PELAGON_PROGRAM_FOLDER}/
        VERBATIM)
endif()
if(TARGET saversetup)
    add_custom_command(TARGET saversetup POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PELAGON_PROGRAM_FOLDER}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:saversetup> ${PELAGON_PROGRAM_FOLDER}/
        VERBATIM)
endif()
