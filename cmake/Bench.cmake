find_package(benchmark REQUIRED)
file(GLOB bench_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
foreach(src IN LISTS bench_sources)
    get_filename_component(name ${src} NAME_WE)
    add_executable(bench_${name} ${src})
    target_link_libraries(bench_${name} PRIVATE pelagon_tools pelagon_core benchmark::benchmark)
    # Benchmarks that run on the installation find this build's program folder by default.
    target_compile_definitions(bench_${name} PRIVATE
        PELAGON_PROGRAM_FOLDER_DEFAULT="${PELAGON_PROGRAM_FOLDER}")
    add_dependencies(bench_${name} installation)
    if(name STREQUAL "RawGlDraw")
        # The yardstick of the device's drawing benchmark calls OpenGL and SDL itself.
        target_link_libraries(bench_${name} PRIVATE pelagon_deps_platform)
    else()
        pelagon_block_platform_headers(bench_${name})
    endif()
endforeach()
