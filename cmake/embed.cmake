# Compiles a file's bytes into a target.
#
#   vantrel_embed(<target> <file> <symbol>)
#
# generates, at build time, a C++ source that defines
#   extern const unsigned char <symbol>[];       // the bytes, then one zero byte
#   extern const std::size_t <symbol>_size;      // the number of bytes, without that zero
# in namespace vantrel::embedded, and adds it to <target>. The source is
# regenerated whenever <file> changes. This file also runs as a script
# (cmake -P) to do the generating itself.

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${EMBED_INPUT}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  set(bytes "")
  set(at 0)
  while(at LESS hexLength)  # 16 bytes to a row
    string(SUBSTRING "${hex}" ${at} 32 row)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," row "${row}")
    string(APPEND bytes "  ${row}\n")
    math(EXPR at "${at} + 32")
  endwhile()
  file(WRITE "${EMBED_OUTPUT}"
    "// Generated from ${EMBED_INPUT}; do not edit.\n"
    "#include <cstddef>\n\n"
    "namespace vantrel::embedded {\n"
    "extern const unsigned char ${EMBED_SYMBOL}[];\n"
    "extern const std::size_t ${EMBED_SYMBOL}_size;\n"
    "const unsigned char ${EMBED_SYMBOL}[] = {\n${bytes}  0x00};\n"
    "const std::size_t ${EMBED_SYMBOL}_size = ${size};\n"
    "}  // namespace vantrel::embedded\n")
  return()
endif()

function(vantrel_embed target file symbol)
  get_filename_component(input "${file}" ABSOLUTE)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
  set(script "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DEMBED_INPUT=${input}" "-DEMBED_OUTPUT=${output}" "-DEMBED_SYMBOL=${symbol}"
            -P "${script}"
    DEPENDS "${input}" "${script}"
    COMMENT "Embedding ${file} as ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
