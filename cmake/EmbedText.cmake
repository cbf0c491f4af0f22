# zuvo_embed_text(OUTPUT <cpp> INPUT <file> NAMESPACE <ns> SYMBOL <name> [COMMENT <text>])
# Adds a build step writing a C++ source that holds the file's exact bytes (CRLF kept) and
# defines `std::string_view <ns>::<name>()`. The same file, run with
# cmake -DINPUT=... -DOUTPUT=... -DNAMESPACE=... -DSYMBOL=... -P, writes that source.
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${INPUT}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR byte_count "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){32})" "\\1\n" bytes "${bytes}")
  file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n#include <string_view>\n\nnamespace ${NAMESPACE} {\nnamespace {\nconstexpr char kBytes[${byte_count}] = {\n${bytes}\n};\n}  // namespace\n\nstd::string_view ${SYMBOL}() { return {kBytes, sizeof kBytes}; }\n\n}  // namespace ${NAMESPACE}\n")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

function(zuvo_embed_text)
  cmake_parse_arguments(ARG "" "OUTPUT;INPUT;NAMESPACE;SYMBOL;COMMENT" "" ${ARGN})
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_FILE})
  if(NOT ARG_COMMENT)
    set(ARG_COMMENT "Embedding ${ARG_INPUT}")
  endif()
  get_filename_component(dir ${ARG_OUTPUT} DIRECTORY)
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${ARG_INPUT} -DOUTPUT=${ARG_OUTPUT}
            -DNAMESPACE=${ARG_NAMESPACE} -DSYMBOL=${ARG_SYMBOL} -P ${script}
    DEPENDS ${ARG_INPUT} ${script}
    COMMENT "${ARG_COMMENT}"
    VERBATIM)
endfunction()
