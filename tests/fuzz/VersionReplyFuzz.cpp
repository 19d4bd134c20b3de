// The body of the web service's version-check reply.
#include "online/WebServiceClient.h"
#include "tests/fuzz/FuzzTarget.h"

std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>&)
{
    // One seed has a null version, the other a full record with an escaped letter and both boolean
    // values.
    return {Utf8Bytes("{\"version\":null}"),
            Utf8Bytes("{\"version\":{\"version\":\"2.1.0.140\",\"release_notes\":\"Faster \\u00e9\",\"mandatory\":false,"
                      "\"newverexist\":true,\"download_url\":\"https://example.org/cofrix.deb\"}}")};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VersionReply reply;
    // The fuzzer's buffer has no terminating zero, so the text is passed with its length.
    ParseVersionReply({reinterpret_cast<const char*>(data), size}, reply);
    return 0;
}
