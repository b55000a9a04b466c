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
