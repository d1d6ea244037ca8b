# Every library comes from Debian's packages (see .ci/packages.txt).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS serialization filesystem)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xext xtst xscrnsaver)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)

find_path(LOKI_INCLUDE_DIR loki/SmartPtr.h REQUIRED)
find_library(LOKI_LIBRARY NAMES loki REQUIRED)

# Libraries only the platform layer may use.
add_library(pelagon_deps_platform INTERFACE)
target_link_libraries(pelagon_deps_platform INTERFACE
    PkgConfig::SDL2 PkgConfig::SDL2_MIXER PkgConfig::EPOXY PkgConfig::X11
    PkgConfig::FREETYPE PkgConfig::FONTCONFIG ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})

# Libraries the system's own code calls: Boost, Loki, zlib.
add_library(pelagon_deps_core INTERFACE)
target_include_directories(pelagon_deps_core SYSTEM INTERFACE ${LOKI_INCLUDE_DIR})
target_link_libraries(pelagon_deps_core INTERFACE
    Boost::serialization Boost::filesystem Boost::headers ${LOKI_LIBRARY} ZLIB::ZLIB)
