# Coverage-guided fuzz targets (libFuzzer, so clang only). Each one runs as a
# test for a bounded time and number of inputs, starting from its seed corpus
# in tests/fuzz/corpus/ and keeping what it finds in the build folder.
set(NUXO_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz test runs at most")
set(NUXO_FUZZ_RUNS 5000000 CACHE STRING "Inputs each fuzz test tries at most")

# nuxo_add_fuzz(name corpus sources...)
function(nuxo_add_fuzz name corpus)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/tests/fuzz/${name}.cc ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/extend)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address -fno-omit-frame-pointer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
  set(found ${CMAKE_BINARY_DIR}/fuzz-corpus/${corpus})
  file(MAKE_DIRECTORY ${found})
  add_test(NAME ${name}
           COMMAND ${name} -max_total_time=${NUXO_FUZZ_SECONDS} -runs=${NUXO_FUZZ_RUNS}
                   -timeout=10 ${found} ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${corpus})
  set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()

nuxo_add_fuzz(disk_serial_fuzz disk_serial ${CMAKE_SOURCE_DIR}/extend/identity/disk_serial.cc)
