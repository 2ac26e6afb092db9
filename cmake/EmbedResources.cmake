# Writes a C++ source holding the application's built-in resources (every file under a folder, named by
# its path relative to it without the extension); run with cmake -P at build time:
#   -DINPUT_DIR=folder -DOUTPUT=file.cpp
file(GLOB_RECURSE files RELATIVE "${INPUT_DIR}" "${INPUT_DIR}/*")
list(SORT files)
set(body "")
set(table "")
set(index 0)
foreach(file ${files})
    file(READ "${INPUT_DIR}/${file}" hex HEX)
    string(LENGTH "${hex}" hexLength)
    math(EXPR byteCount "${hexLength} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
    string(REGEX REPLACE "\\.[^./]*$" "" name "${file}")
    string(APPEND body "const unsigned char resource${index}[] = {\n${bytes}0};\n")
    string(APPEND table "        {\"${name}\", std::string_view(reinterpret_cast<const char*>(resource${index}), ${byteCount})},\n")
    math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp"
    "// Generated at build time from ${INPUT_DIR}; do not edit.\n"
    "#include <string_view>\n#include <utility>\n#include <vector>\n\n"
    "namespace skiff::app {\nnamespace {\n${body}} // namespace\n\n"
    "const std::vector<std::pair<std::string_view, std::string_view>>& BuiltinResourceFiles() {\n"
    "    static const std::vector<std::pair<std::string_view, std::string_view>> files = {\n${table}    };\n"
    "    return files;\n}\n\n} // namespace skiff::app\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
