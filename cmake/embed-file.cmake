# Writes the bytes of a file as the body of a C++ array initialiser, 16 a
# line (the default network, embedded the same way on every platform).
#   cmake -DINPUT=file -DOUTPUT=file.inc -P embed-file.cmake
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "(................................)" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT} by cmake/embed-file.cmake.\n${bytes}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
