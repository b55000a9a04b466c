# The script module, built once for each host against that host's own headers.
if(NOT NUXO_BUILD_MODULE OR WIN32)
  return()
endif()

if(NOT NUXO_NODE_INCLUDE)
  execute_process(COMMAND node -p "require('path').resolve(process.execPath, '../../include/node')"
                  OUTPUT_VARIABLE NUXO_NODE_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(NOT EXISTS "${NUXO_NODE_INCLUDE}/node.h")
  message(FATAL_ERROR "no node.h under '${NUXO_NODE_INCLUDE}': set NUXO_NODE_INCLUDE")
endif()

set(NUXO_MODULE_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/module.exports)

# nuxo_add_module(target include-dir output-dir)
function(nuxo_add_module target include_dir out_dir)
  add_library(${target} MODULE extend/nuxo_drive_extension.cc)
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".node" OUTPUT_NAME nuxo_drive_extension
    LIBRARY_OUTPUT_DIRECTORY ${out_dir}
    LINK_DEPENDS ${NUXO_MODULE_EXPORTS})
  target_include_directories(${target} SYSTEM PRIVATE ${include_dir})
  target_link_libraries(${target} PRIVATE nuxo_identity nuxo_digest)
  # The host's functions stay undefined here and are bound from the process's
  # main executable at their first call; the one export is the initialiser slot.
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${NUXO_MODULE_EXPORTS} -Wl,--exclude-libs,ALL -Wl,-z,lazy)
endfunction()

nuxo_add_module(nuxo_module ${NUXO_NODE_INCLUDE} ${CMAKE_BINARY_DIR})
set(NUXO_MODULE_PATH ${CMAKE_BINARY_DIR}/nuxo_drive_extension.node)
if(NUXO_OLD_NODE_DIR)
  nuxo_add_module(nuxo_module_old ${NUXO_OLD_NODE_DIR}/include/node ${CMAKE_BINARY_DIR}/old-host)
  set(NUXO_OLD_MODULE_PATH ${CMAKE_BINARY_DIR}/old-host/nuxo_drive_extension.node)
endif()
