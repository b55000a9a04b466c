enable_testing()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${NUXO_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# nuxo_add_gtest(name folder libraries...): one test program per folder of
# tests/; files in its linux/ subfolder join it on Linux builds only.
function(nuxo_add_gtest name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*_test.cc)
  if(NOT WIN32)
    file(GLOB linux_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/linux/*_test.cc)
    list(APPEND sources ${linux_sources})
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES LABELS cxx)
endfunction()

set(digest_test_libs nuxo_digest)
if(NOT WIN32)
  find_package(OpenSSL REQUIRED)
  list(APPEND digest_test_libs OpenSSL::Crypto)
endif()
nuxo_add_gtest(digest_tests digest ${digest_test_libs})
nuxo_add_gtest(identity_tests identity nuxo_identity)
include(${CMAKE_SOURCE_DIR}/tests/fixtures/fixtures.cmake)

if(NOT WIN32)
  # The identity sources as a library of their own, built as the module is,
  # for the test that loads and unloads it again and again.
  add_library(load_cycle_library MODULE ${CMAKE_SOURCE_DIR}/tests/identity/linux/load_cycle_library.cc)
  target_link_libraries(load_cycle_library PRIVATE nuxo_identity)
  target_link_options(load_cycle_library PRIVATE -Wl,--exclude-libs,ALL)
  add_dependencies(identity_tests load_cycle_library)
  target_compile_definitions(identity_tests PRIVATE
                             NUXO_LOAD_CYCLE_LIBRARY="$<TARGET_FILE:load_cycle_library>")
endif()

# Prints what the identity sources answer, for comparing the builds.
add_executable(identity_probe ${CMAKE_SOURCE_DIR}/tests/probe/identity_probe.cc)
target_link_libraries(identity_probe PRIVATE nuxo_identity)

if(WIN32)
  # The same machine seen through Wine and through the Linux stand-in.
  if(NUXO_LINUX_BUILD)
    add_test(NAME windows_matches_linux
             COMMAND ${CMAKE_SOURCE_DIR}/tests/probe/compare-builds.sh
                     ${NUXO_LINUX_BUILD}/identity_probe $<TARGET_FILE:identity_probe>)
    set_tests_properties(windows_matches_linux PROPERTIES LABELS wine)
  endif()
  return()
endif()

if(NUXO_BUILD_MODULE AND NOT NUXO_SANITIZE)
  # Loads the module without a host and prints the record it hands over.
  add_executable(record_probe ${CMAKE_SOURCE_DIR}/tests/probe/record_probe.cc)
  target_include_directories(record_probe SYSTEM PRIVATE ${NUXO_NODE_INCLUDE})
  target_link_libraries(record_probe PRIVATE ${CMAKE_DL_LIBS})
  set_target_properties(record_probe PROPERTIES ENABLE_EXPORTS ON)

  # A test-only addon that looks at the module from inside the host, built
  # for each host against its own headers.
  function(nuxo_add_host_probe target include_dir out_dir)
    add_library(${target} MODULE ${CMAKE_SOURCE_DIR}/tests/probe/host_probe.cc)
    set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".node" OUTPUT_NAME host_probe
                          LIBRARY_OUTPUT_DIRECTORY ${out_dir})
    target_include_directories(${target} SYSTEM PRIVATE ${include_dir})
  endfunction()
  nuxo_add_host_probe(host_probe ${NUXO_NODE_INCLUDE} ${CMAKE_BINARY_DIR}/probe)
  # A test-only addon that runs the wmic reader in the host, for each host.
  function(nuxo_add_wmic_reader target include_dir out_dir)
    add_library(${target} MODULE ${CMAKE_SOURCE_DIR}/tests/probe/wmic_reader.cc)
    set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".node" OUTPUT_NAME wmic_reader
                          LIBRARY_OUTPUT_DIRECTORY ${out_dir})
    target_include_directories(${target} SYSTEM PRIVATE ${include_dir})
    target_link_libraries(${target} PRIVATE nuxo_identity)
    # Nothing of the identity library binds as a unique symbol, which would
    # keep the host from unloading the addon.
    target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
    add_dependencies(${target} wmic_fixture)
  endfunction()
  nuxo_add_wmic_reader(wmic_reader ${NUXO_NODE_INCLUDE} ${CMAKE_BINARY_DIR}/probe)
  # Loaded by the host as if it were an addon: its start-up runs the module's
  # initialiser slot again, so the host registers the module a second time.
  add_library(rearm_trigger MODULE ${CMAKE_SOURCE_DIR}/tests/probe/rearm_trigger.c)
  set_target_properties(rearm_trigger PROPERTIES PREFIX "" SUFFIX ".node"
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/probe)
  target_link_libraries(rearm_trigger PRIVATE ${CMAKE_DL_LIBS})
  if(NUXO_OLD_NODE_DIR)
    nuxo_add_host_probe(host_probe_old ${NUXO_OLD_NODE_DIR}/include/node ${CMAKE_BINARY_DIR}/old-host/probe)
    nuxo_add_wmic_reader(wmic_reader_old ${NUXO_OLD_NODE_DIR}/include/node ${CMAKE_BINARY_DIR}/old-host/probe)
  endif()

  file(GLOB host_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/host/*.test.js)
  # nuxo_add_host_test(name node module probe-dir include-dir)
  function(nuxo_add_host_test name node module probe_dir include_dir)
    add_test(NAME ${name} COMMAND ${node} --test ${host_tests})
    set_tests_properties(${name} PROPERTIES LABELS host ENVIRONMENT
      "NUXO_MODULE=${module};NUXO_HOST_PROBE=${probe_dir}/host_probe.node;NUXO_WMIC_READER=${probe_dir}/wmic_reader.node;NUXO_WMIC_FIXTURE=$<TARGET_FILE:wmic_fixture>;NUXO_NODE_INCLUDE=${include_dir};NUXO_RECORD_PROBE=$<TARGET_FILE:record_probe>;NUXO_REARM_TRIGGER=$<TARGET_FILE:rearm_trigger>")
  endfunction()
  find_program(NODE_EXECUTABLE node REQUIRED)
  nuxo_add_host_test(host_machine ${NODE_EXECUTABLE} ${NUXO_MODULE_PATH}
                     ${CMAKE_BINARY_DIR}/probe ${NUXO_NODE_INCLUDE})
  if(NUXO_OLD_NODE_DIR)
    nuxo_add_host_test(host_old ${NUXO_OLD_NODE_DIR}/bin/node ${NUXO_OLD_MODULE_PATH}
                       ${CMAKE_BINARY_DIR}/old-host/probe ${NUXO_OLD_NODE_DIR}/include/node)
  endif()
endif()
