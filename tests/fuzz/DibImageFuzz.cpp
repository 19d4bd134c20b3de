// Bitmap, icon and cursor images; the first byte chooses which decoder reads the rest.
#include "platform/DibImage.h"
#include "tests/fuzz/ResourceSamples.h"

namespace {

// Tries one of three image decoders on the bytes behind a selector. Seeds get the same selector
// put in front of them, so each reaches the decoder it was made for. A decoded image that is not
// PNG must have a pixel buffer that fits its dimensions before its colour is keyed out.
void Prefix(std::vector<FuzzInput>& seeds, uint8_t selector)
{
    for (FuzzInput& seed : seeds)
        seed.insert(seed.begin(), selector);
}

}  // namespace

std::vector<FuzzInput> FuzzSeeds(const std::vector<FuzzInput>& libraries)
{
    std::vector<FuzzInput> seeds;
    const uint16_t types[] = {kResourceBitmap, kResourceIcon, kResourceCursor};
    FuzzInput cursor = SampleIconImage();
    // A cursor image is an icon image behind two 16-bit hotspot coordinates, here 1 and 1.
    cursor.insert(cursor.begin(), {1, 0, 1, 0});
    const FuzzInput samples[] = {SampleBitmap(), SampleIconImage(), cursor};
    for (uint8_t selector = 0; selector < 3; ++selector) {
        std::vector<FuzzInput> some = ResourceSeeds(libraries, types[selector], {samples[selector]});
        Prefix(some, selector);
        seeds.insert(seeds.end(), some.begin(), some.end());
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::span<const uint8_t> image(data + 1, size - 1);
    DibImage out;
    bool ok = false;
    // The remainder gives every byte a decoder: 5 % 3 is 2, a cursor.
    switch (data[0] % 3) {
        case 0:
            ok = DecodeBitmapResource(image, out);
            break;
        case 1:
            ok = DecodeIconImage(image, out);
            break;
        default: {
            uint16_t hotX = 0, hotY = 0;
            ok = DecodeCursorImage(image, out, hotX, hotY);
        }
    }
    if (ok && !out.IsPng()) {
        // Four bytes a pixel, multiplied in 64 bits so that large dimensions cannot wrap the
        // product; 2 x 2 needs 16.
        if (out.rgba.size() != uint64_t{out.width} * out.height * 4)
            FuzzFailure();
        KeyOutColour(out, 0xFF, 0, 0xFF);
    }
    return 0;
}
