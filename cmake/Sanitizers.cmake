if(PELAGON_SANITIZE)
    set(san_flags -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    add_compile_options(${san_flags})
    add_link_options(${san_flags})
endif()

# Environment for every program the build or the tests run: stop at the first report,
# keep leaks inside system libraries (Mesa, fontconfig, SDL, X) out of the way.
set(PELAGON_SANITIZER_ENV
    "ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=0"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
