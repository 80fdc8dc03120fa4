# Writes a C++ source holding the files of a manifest as a resource table.
#   cmake -DMANIFEST=list.txt -DOUTPUT=out.cpp -DFUNCTION=Name -P EmbedResources.cmake
# Each manifest line: kind name file [hotX hotY]; '#' starts a comment line.
get_filename_component(dir ${MANIFEST} DIRECTORY)
file(STRINGS ${MANIFEST} lines)
set(kinds String DialogText MenuText Bitmap Icon Cursor Sound Picture)
set(body "")
set(entries "")
set(index 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  string(REPLACE " " ";" fields "${line}")
  list(GET fields 0 kind)
  list(GET fields 1 name)
  list(GET fields 2 file)
  list(FIND kinds ${kind} kind_index)
  if(kind_index LESS 0)
    message(FATAL_ERROR "${MANIFEST}: unknown resource kind ${kind}")
  endif()
  math(EXPR kind_value "${kind_index} + 1")
  file(READ ${dir}/${file} hex HEX)
  if(kind STREQUAL "Cursor")
    list(GET fields 3 hot_x)
    list(GET fields 4 hot_y)
    math(EXPR hx "${hot_x}" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR hy "${hot_y}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${hx}" 2 -1 hx)
    string(SUBSTRING "${hy}" 2 -1 hy)
    string(LENGTH "${hx}" lx)
    string(LENGTH "${hy}" ly)
    if(lx EQUAL 1)
      set(hx "0${hx}")
    endif()
    if(ly EQUAL 1)
      set(hy "0${hy}")
    endif()
    set(hex "${hx}00${hy}00${hex}")
  endif()
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(APPEND body "const unsigned char data${index}[] = {\n${hex}};\n")
  string(APPEND entries "    {static_cast<ResourceKind>(${kind_value}), \"${name}\", data${index}, ${size}u},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp
"// Generated from ${MANIFEST} by EmbedResources.cmake; do not edit.
#include \"resources/ResourceTable.h\"

namespace vlx {
namespace {
${body}
const ResourceEntry kEntries[] = {
${entries}};
}  // namespace

std::span<const ResourceEntry> ${FUNCTION}() { return kEntries; }

}  // namespace vlx
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
