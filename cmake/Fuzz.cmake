# Fuzzing build: TESSALINE_FUZZ=ON with clang builds every library with libFuzzer's coverage
# and the address and undefined-behaviour sanitizers, and tests/fuzz adds one fuzzing program
# per parser of outside input. scripts/fuzz.sh makes such a build in its own folder; the
# ordinary build (any compiler) leaves it off and only replays the stored corpus as a test.
option(TESSALINE_FUZZ "Build the libFuzzer targets of tests/fuzz (clang only)" OFF)

set(TESSALINE_FUZZ_ENABLED OFF)
if(TESSALINE_FUZZ)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(TESSALINE_FUZZ_ENABLED ON)
    # Every sanitizer report stops the run, so a fuzzer counts it as a crash with its input.
    set(TESSALINE_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    add_compile_options(-fsanitize=fuzzer-no-link ${TESSALINE_SANITIZE})
    add_link_options(${TESSALINE_SANITIZE})
  else()
    message(WARNING "TESSALINE_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++): fuzz targets left out")
  endif()
endif()
