# Writes the program's resource table (see tessel/platform/kernel.h) with the
# icon file's bytes: cmake -DICON=file.ico -DID=101 -DOUTPUT=out.cpp -P this
file(READ "${ICON}" bytes HEX)
string(LENGTH "${bytes}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${ICON}: the program's resources.
#include <tessel/platform/kernel.h>

namespace {
const BYTE icon[${size}] = {
    ${bytes}
};
}  // namespace

extern \"C\" __attribute__((visibility(\"default\"))) const TESSELRESOURCE TesselResources[] = {
    {TESSEL_RT_ICON_FILE, ${ID}, icon, sizeof icon},
    {0, 0, nullptr, 0},
};
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
