# Benchmarks are built with the tests so that they cannot rot; `make bench`
# runs them.
find_package(benchmark REQUIRED)
find_package(OpenSSL REQUIRED)
file(GLOB bench_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*_bench.cc)
foreach(source ${bench_sources})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE nuxo_digest nuxo_identity OpenSSL::Crypto benchmark::benchmark)
endforeach()

# The script-level benchmarks are not run by the tests either; parsing them
# keeps them from rotting unnoticed.
if(NODE_EXECUTABLE)
  file(GLOB bench_scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*_bench.js)
  foreach(script ${bench_scripts})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME ${name}_parses COMMAND ${NODE_EXECUTABLE} --check ${script})
  endforeach()
endif()
