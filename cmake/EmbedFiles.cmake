# zuvo_embed_assets(<target> ROOT <folder> FILES <relative paths...>)
# Makes the static library <target> holding the files as brotli streams, with
# the hash sources of the page scripts, compressed at build time by a host tool.
function(zuvo_embed_assets target)
  cmake_parse_arguments(ARG "" "ROOT" "FILES" ${ARGN})
  if(NOT TARGET zuvo_embed_assets_tool)
    add_executable(zuvo_embed_assets_tool ${PROJECT_SOURCE_DIR}/dist/tools/embed_assets.cpp)
    target_link_libraries(zuvo_embed_assets_tool PRIVATE PkgConfig::BROTLIENC OpenSSL::Crypto)
  endif()
  list(TRANSFORM ARG_FILES PREPEND ${ARG_ROOT}/ OUTPUT_VARIABLE inputs)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_table.cpp)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND zuvo_embed_assets_tool ${generated} ${ARG_ROOT} ${ARG_FILES}
    DEPENDS zuvo_embed_assets_tool ${inputs}
    COMMENT "Compressing the front end"
    VERBATIM)
  add_library(${target} STATIC ${generated})
endfunction()
