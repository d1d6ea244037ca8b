# The headers of the libraries only the platform layer may use (SDL2, OpenGL through epoxy, Xlib,
# FreeType, fontconfig) are private to pelagon_platform: their include folders reach it alone
# (and the platform's own tests), and every other target of ours gets, first on its include
# path, a stand-in for each of their headers found under the system include folder that stops
# the compile with an #error naming the rule.
set(PELAGON_BLOCKED_HEADERS_DIR ${CMAKE_BINARY_DIR}/blocked-headers)
find_path(PELAGON_SYSTEM_INCLUDE_DIR X11/Xlib.h REQUIRED)
foreach(prefix IN ITEMS SDL2 X11 GL GLES2 GLES3 EGL KHR epoxy freetype2 fontconfig)
    file(GLOB_RECURSE private_headers RELATIVE ${PELAGON_SYSTEM_INCLUDE_DIR}
         ${PELAGON_SYSTEM_INCLUDE_DIR}/${prefix}/*.h)
    foreach(header IN LISTS private_headers)
        set(stand_in ${PELAGON_BLOCKED_HEADERS_DIR}/${header})
        if(NOT EXISTS ${stand_in})
            file(WRITE ${stand_in}
                 "#error \"<${header}> is private to src/platform: call the platform layer\"\n")
        endif()
    endforeach()
endforeach()

# Puts the stand-ins first on a target's include path.
function(pelagon_block_platform_headers target)
    target_include_directories(${target} BEFORE PRIVATE ${PELAGON_BLOCKED_HEADERS_DIR})
endfunction()
