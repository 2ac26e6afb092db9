# Writes a C++ source file holding the bytes of a file as a constant array; run with cmake -P at build
# time: -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=Name (defines skiff::engine::embedded::Name and NameSize).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR byteCount "${hexLength} / 2")
if(byteCount EQUAL 0)
    message(FATAL_ERROR "${INPUT} is empty or missing; there is nothing to embed")
endif()
# Sixteen bytes to a line keeps the generated file readable and the compiler's line table small.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
    "// Generated at build time from ${INPUT}; do not edit.\n"
    "#include <cstddef>\n\n"
    "namespace skiff::engine::embedded {\n"
    "extern const unsigned char ${SYMBOL}[] = {\n${bytes}\n};\n"
    "extern const std::size_t ${SYMBOL}Size = ${byteCount};\n"
    "} // namespace skiff::engine::embedded\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
