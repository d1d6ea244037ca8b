if(PELAGON_SANITIZE)
    set(san_flags -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    add_compile_options(${san_flags})
    add_link_options(${san_flags})
endif()

# The fuzz build instruments every library for libFuzzer; the targets link its runtime.
if(PELAGON_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "PELAGON_FUZZ needs clang (the fuzz preset uses clang-14)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link -O1)
    add_link_options(-fsanitize=fuzzer-no-link)
endif()

# Environment for every program the build or the tests run: stop at the first report,
# keep leaks inside system libraries (Mesa, fontconfig, SDL, X) out of the way. The leak checker
# of GCC 12 does not follow __tls_get_addr: it takes a dynamic TLS block (which glibc allocates
# through the sanitizer's own malloc) that happens to start 16 bytes into a page for a glibc 2.19
# block with a header, reads bounds from the bytes before it and crashes the program at exit
# ("Tracer caught signal 11"). The blocks are ordinary heap chunks that glibc's thread vector
# points to, so the check still reaches what they hold.
set(PELAGON_SANITIZER_ENV
    "ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=0:intercept_tls_get_addr=0"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
