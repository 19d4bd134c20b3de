// The 8-bit texts of a library (UTF-8, else Windows-1252) and the control properties written in them.
#include "platform/ControlProperties.h"
#include "tests/fuzz/FuzzTarget.h"

std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>&)
{
    return {Utf8Bytes("<MFCLink_Url>https://example.org/</MFCLink_Url><MFCLink_FullTextTooltip>FALSE"
                      "</MFCLink_FullTextTooltip>"),
            Utf8Bytes("<a>\xE2\x82\xAC</a><b>\x80\x9D</b>")};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ParseControlProperties(DecodeResourceText8(data, size));
    return 0;
}
