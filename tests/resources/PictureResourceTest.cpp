// The pictures of both language libraries: sizes, depths, image counts, transparency and sameness.
#include "LanguageLibraries.h"

#include "platform/ResourceGroup.h"
#include "platform/ResourceToolbar.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

namespace {

// Ordered so that pixels can go into a std::set, which Survey uses to count distinct colours.
struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator<(const Pixel& o) const {
        return std::tie(r, g, b, a) < std::tie(o.r, o.g, o.b, o.a);
    }
};

// A decoded picture. The bits field keeps the stored depth for the checks, while the pixels are
// always expanded to four channels.
struct Dib {
    int width = 0, height = 0, bits = 0;
    std::vector<Pixel> pixels;  // top row first; icon pixels under the AND mask have alpha 0
    // Does no range check, so callers must keep x and y inside the picture. A wrong x may land in
    // a neighbouring row instead of outside the vector.
    Pixel At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

uint32_t Le16(std::span<const uint8_t> b, size_t at) { return b[at] | (b[at + 1] << 8); }
// The upper half is already unsigned 32-bit when it is shifted, so values with the top bit set
// come out right.
uint32_t PictureLe32(std::span<const uint8_t> b, size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }

// Decodes an uncompressed DIB as the libraries store it; icon images carry twice their height and a mask.
bool DecodeDib(std::span<const uint8_t> d, bool icon, Dib& out) {
    // Accepts the 40-byte header with compression 0 only. The size test comes first because the
    // other reads need those 40 bytes.
    if (d.size() < 40 || PictureLe32(d, 0) != 40 || PictureLe32(d, 16) != 0) return false;
    int w = static_cast<int32_t>(PictureLe32(d, 4)), h = static_cast<int32_t>(PictureLe32(d, 8)), bits = Le16(d, 14);
    // Top-down pictures, which have a negative height, are refused. The upper limits keep the size
    // arithmetic below small, and an icon's height must be even because it counts picture and mask
    // rows together.
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || (icon && h % 2)) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    // The 32-pixel icon states a height of 64 and has 32 rows of picture.
    int rows = icon ? h / 2 : h;
    // A colour count of 0 in the header means the full table for the depth, so 16 entries at 4
    // bits. Depths of 24 and 32 bits are taken to have no table.
    size_t colours = bits <= 8 ? (PictureLe32(d, 32) ? PictureLe32(d, 32) : 1u << bits) : 0;
    // Rows are padded to whole 32-bit units. A 24-pixel row at 4 bits has 96 bits and takes 12
    // bytes; its mask row has 24 bits and still takes 4 bytes, not 3.
    size_t stride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4, maskStride = ((w + 31) / 32) * 4;
    size_t data = 40 + colours * 4;
    // The data must have exactly the computed length, nothing missing and nothing left over. A
    // 24-pixel icon with 16 colours needs 40 + 64 + 12 * 24 + 4 * 24 = 488 bytes. The pixel reads
    // below rely on this check.
    if (colours > 256 || data + stride * rows + (icon ? maskStride * rows : 0) != d.size()) return false;
    out = Dib{w, rows, bits, std::vector<Pixel>(static_cast<size_t>(w) * rows)};
    for (int y = 0; y < rows; ++y) {
        // Rows are stored bottom up: y = 0, the top row of the result, is the last one stored.
        const uint8_t* row = &d[data + stride * (rows - 1 - y)];
        const uint8_t* mask = &d[data + stride * rows + maskStride * (rows - 1 - y)];
        for (int x = 0; x < w; ++x) {
            Pixel p{0, 0, 0, 255};
            if (bits >= 24) {
                const uint8_t* q = row + x * (bits / 8);
                // Stored order is blue, green, red and, at 32 bits, alpha. Pictures of 24 bits get
                // full alpha.
                p = {q[2], q[1], q[0], static_cast<uint8_t>(bits == 32 ? q[3] : 255)};
            } else {
                // The leftmost pixel sits in the highest bits of its byte. In a 4-bit row the byte
                // 0x1F gives colour 1, then 15. In a 1-bit row pixel 10 is in byte 1, shifted
                // right by 5.
                size_t index = bits == 8 ? row[x] : bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                                              : (row[x / 8] >> (7 - x % 8)) & 1;
                // The table may be shorter than the depth allows, so an index past its end has to
                // be refused before the lookup.
                if (index >= colours) return false;
                // Table entries start right after the header and take four bytes each: blue,
                // green, red and an unused one that must not be read as alpha.
                p = {d[40 + index * 4 + 2], d[40 + index * 4 + 1], d[40 + index * 4], 255};
            }
            // A set mask bit makes the pixel clear whatever its colour or stored alpha. The later
            // checks can therefore treat icons as alpha pictures at any depth.
            if (icon && ((mask[x / 8] >> (7 - x % 8)) & 1)) p.a = 0;
            out.pixels[static_cast<size_t>(y) * w + x] = p;
        }
    }
    return true;
}

// How a picture marks its clear pixels: not at all, by light grey, by magenta or by zero alpha.
// IsClear holds the exact colours.
enum Clear { kOpaque, kMask, kMagenta, kAlpha };

// One row of the table below, written in field order. The width should be a multiple of cell,
// since a narrower remainder at the right edge is not surveyed.
struct BitmapCase {
    int id, width, height, bits;
    Clear clear;
    int cell;  // width of one image of a strip
};

// Every bitmap both libraries carry, with its size, depth and the transparency its users expect.
const BitmapCase kBitmaps[] = {
    {128, 640, 15, 4, kMask, 16},  {348, 640, 15, 24, kMask, 16}, {149, 384, 15, 4, kMask, 16},
    {347, 384, 15, 24, kMask, 16}, {378, 80, 16, 4, kMask, 16},   {169, 80, 15, 4, kMask, 16},
    {170, 80, 16, 24, kMask, 16},  {171, 160, 15, 4, kMask, 16},  {172, 160, 16, 24, kMask, 16},
    {379, 112, 15, 4, kMask, 16},  {597, 112, 16, 24, kMask, 16}, {380, 64, 15, 4, kMask, 16},
    {598, 64, 16, 24, kMask, 16},  {381, 64, 15, 4, kMask, 16},   {602, 64, 16, 24, kMask, 16},
    {382, 128, 15, 4, kMask, 16},  {606, 128, 16, 24, kMask, 16}, {184, 32, 15, 4, kMask, 16},
    {185, 64, 16, 24, kMask, 16},  {181, 32, 15, 4, kMask, 16},   {182, 400, 16, 24, kMask, 16},
    {571, 26, 26, 32, kAlpha, 26}, {554, 224, 16, 32, kAlpha, 16}, {555, 288, 32, 32, kAlpha, 32},
    {577, 704, 16, 32, kAlpha, 16}, {573, 128, 32, 32, kAlpha, 32}, {581, 256, 16, 32, kAlpha, 16},
    {580, 128, 32, 32, kAlpha, 32}, {590, 352, 16, 32, kAlpha, 16}, {585, 240, 16, 32, kAlpha, 16},
    {586, 32, 32, 32, kAlpha, 32}, {591, 384, 16, 32, kAlpha, 16}, {592, 96, 16, 32, kAlpha, 16},
    {588, 144, 16, 32, kAlpha, 16}, {393, 16, 16, 24, kMask, 16},  {394, 16, 16, 24, kMask, 16},
    {395, 16, 16, 24, kMask, 16},  {396, 16, 16, 24, kMask, 16},  {397, 16, 16, 24, kMask, 16},
    {398, 16, 16, 24, kMask, 16},  {593, 16, 16, 24, kMask, 16},  {595, 16, 16, 24, kMask, 16},
    {596, 16, 16, 24, kMask, 16},  {176, 32, 16, 4, kMagenta, 16}, {178, 32, 16, 24, kMagenta, 16},
    {600, 32, 16, 4, kMagenta, 16}, {599, 32, 16, 24, kMagenta, 16}, {604, 32, 16, 4, kMagenta, 16},
    {605, 32, 16, 24, kMagenta, 16}, {522, 16, 16, 8, kOpaque, 16}, {523, 16, 16, 8, kOpaque, 16},
    {524, 16, 16, 8, kOpaque, 16}, {424, 320, 240, 8, kOpaque, 320}, {425, 16, 16, 8, kOpaque, 16},
    {505, 320, 240, 8, kOpaque, 320}, {546, 320, 240, 8, kOpaque, 320}, {548, 320, 240, 8, kOpaque, 320},
    {576, 320, 240, 32, kAlpha, 320}, {603, 320, 240, 32, kAlpha, 320}, {547, 16, 16, 8, kOpaque, 16},
    {549, 16, 16, 8, kOpaque, 16}, {550, 16, 16, 32, kAlpha, 16}, {551, 16, 16, 32, kAlpha, 16},
    {557, 16, 16, 32, kAlpha, 16}, {315, 16, 16, 24, kMask, 16},  {358, 16, 16, 24, kMask, 16},
    {360, 16, 16, 24, kMask, 16},  {361, 16, 16, 24, kMask, 16},  {362, 16, 16, 24, kMask, 16},
    {364, 16, 16, 24, kMask, 16},  {365, 16, 16, 24, kMask, 16},  {366, 16, 16, 24, kMask, 16},
    {367, 16, 16, 24, kMask, 16},  {368, 16, 16, 24, kMask, 16},  {369, 16, 16, 24, kMask, 16},
    {370, 16, 16, 24, kMask, 16},  {371, 16, 16, 24, kMask, 16},  {373, 16, 16, 24, kMask, 16},
    {374, 16, 16, 24, kMask, 16},  {587, 32, 32, 32, kAlpha, 32}, {601, 32, 16, 24, kMagenta, 16},
    {622, 16, 16, 24, kMask, 16},  {625, 32, 16, 32, kAlpha, 16},
};

// Keeps pointers, which stay valid because the readers live in a static map that is never emptied.
const std::vector<const CPeResourceReader*>& Libraries() {
    static const std::vector<const CPeResourceReader*> libraries{&EnglishLibrary(), &GermanLibrary()};
    return libraries;
}

// Colour keys must match exactly: grey 192, 192, 192 is clear but 191, 192, 192 is a visible
// colour. For kAlpha even the faintest nonzero alpha counts as visible.
bool IsClear(Pixel p, Clear clear) {
    switch (clear) {
        case kMask: return p.r == 192 && p.g == 192 && p.b == 192;
        case kMagenta: return p.r == 255 && p.g == 0 && p.b == 255;
        case kAlpha: return p.a == 0;
        case kOpaque: return false;
    }
    return false;
}

// Distinct colours among the visible pixels of one image of a strip, and how many pixels are clear.
void Survey(const Dib& dib, int x0, int width, Clear clear, std::set<Pixel>& colours, int& clearPixels) {
    // The count is reset here but the colour set is not, so callers pass a new set for each image.
    // The range x0 to x0 + width must lie inside the picture.
    clearPixels = 0;
    for (int y = 0; y < dib.height; ++y)
        for (int x = x0; x < x0 + width; ++x) {
            Pixel p = dib.At(x, y);
            if (IsClear(p, clear)) {
                ++clearPixels;
            } else {
                // Alpha is levelled to 255, so the soft edge of a one-coloured shape does not pass
                // for further colours.
                colours.insert({p.r, p.g, p.b, 255});
            }
        }
}

TEST(PictureResources, EveryBitmapHasItsSizeDepthAndTransparencyAndNoImageIsBlank) {
    for (const CPeResourceReader* library : Libraries()) {
        // The table has no repeated number, so with equal counts and each number found below, a
        // library holds these bitmaps and no others.
        EXPECT_EQ(library->Names(kResourceBitmap).size(), std::size(kBitmaps));
        for (const BitmapCase& c : kBitmaps) {
            SCOPED_TRACE("bitmap " + std::to_string(c.id));
            Dib dib;
            // Stops the test at a picture that cannot be decoded, since the survey below needs its
            // pixels.
            ASSERT_TRUE(DecodeDib(library->Bytes(kResourceBitmap, c.id), false, dib));
            EXPECT_EQ(dib.width, c.width);
            EXPECT_EQ(dib.height, c.height);
            EXPECT_EQ(dib.bits, c.bits);
            // Every image of a strip shows something; the picture as a whole has clear parts.
            int clearPixels = 0;
            // Steps from image to image: a strip 640 wide with cells of 16 has 40 images, and x0 /
            // cell is the number shown on failure.
            for (int x0 = 0; x0 + c.cell <= dib.width; x0 += c.cell) {
                std::set<Pixel> colours;
                int clear = 0;
                Survey(dib, x0, c.cell, c.clear, colours, clear);
                EXPECT_GE(colours.size(), 2u) << "image " << x0 / c.cell << " is blank or a single colour";
                clearPixels += clear;
            }
            if (c.clear != kOpaque) {
                EXPECT_GT(clearPixels, 0) << "no transparent pixel";
            }
            if (c.clear == kAlpha) {
                // Some pixel must be fully opaque. A picture drawn in half-transparent pixels
                // throughout, as a lost or scaled alpha channel would give, fails here.
                EXPECT_TRUE(std::any_of(dib.pixels.begin(), dib.pixels.end(), [](Pixel p) { return p.a == 255; }));
            }
        }
    }
}

// Error diffusion onto the 16 colours speckles small art: in a 4-bit picture few visible pixels stand alone,
// differing from each visible neighbour.
TEST(PictureResources, SixteenColourPicturesAreNotSpeckled) {
    for (const BitmapCase& c : kBitmaps) {
        // Only 4-bit pictures are looked at, and only the English ones, because the last test in
        // this file requires the German bitmaps to be byte for byte the same.
        if (c.bits != 4) continue;
        SCOPED_TRACE("bitmap " + std::to_string(c.id));
        Dib dib;
        ASSERT_TRUE(DecodeDib(EnglishLibrary().Bytes(kResourceBitmap, c.id), false, dib));
        // The range test comes before At in the same condition, so neighbours beyond the edge
        // count as not visible and are not read.
        auto visible = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < dib.width && y < dib.height && !IsClear(dib.At(x, y), c.clear);
        };
        auto same = [](Pixel a, Pixel b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
        int shown = 0, alone = 0;
        for (int y = 0; y < dib.height; ++y)
            for (int x = 0; x < dib.width; ++x) {
                if (!visible(x, y)) continue;
                ++shown;
                int neighbours = 0, different = 0;
                // Looks at the four direct neighbours. Diagonal ones are left out, so a diagonal
                // line is not held together by its own pixels.
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    if (!visible(x + dx, y + dy)) continue;
                    ++neighbours;
                    different += !same(dib.At(x, y), dib.At(x + dx, y + dy));
                }
                // A pixel needs at least three visible neighbours, all of another colour, to count
                // as alone. Ends of lines and thin strokes have fewer and are not held against the
                // picture.
                alone += neighbours >= 3 && different == neighbours;
            }
        ASSERT_GT(shown, 0);
        // Under 6 percent, in whole numbers: of 1000 visible pixels 59 may stand alone, since 5900
        // is less than 6000, but 60 may not.
        EXPECT_LT(alone * 100, shown * 6) << alone << " of " << shown << " pixels stand alone";
    }
}

TEST(PictureResources, VideoOverlayIsAMostlyTransparentMark) {
    Dib dib;
    ASSERT_TRUE(DecodeDib(EnglishLibrary().Bytes(kResourceBitmap, IDB_VIDEO_OVERLAY), false, dib));
    int clear = 0;
    for (const Pixel& p : dib.pixels) clear += p.a == 0;
    // More than three quarters must be clear: of 256 pixels, at least 193.
    EXPECT_GT(clear, static_cast<int>(dib.pixels.size()) * 3 / 4);
}

TEST(PictureResources, ToolbarLayoutsListTheirButtonsAndTheirStripsHoldOneImagePerButton) {
    // The toolbar's number is also the number of its bitmap strip. A 0 among the buttons is a
    // separator, and a highColourStrip of 0 means there is no second strip to check.
    struct ToolbarCase {
        int id, height;
        std::vector<uint16_t> buttons;
        int highColourStrip;
    };
    // Shared by toolbars 149 and 347, which differ in the depth of their strips but not in their
    // buttons.
    const std::vector<uint16_t> picture{32804, 32807, 32822, 32802, 0, 32819, 32851, 0, 32842, 32843,
                                        32844, 32845, 32846, 32847, 32848, 0, 32837, 32838, 32883, 32872,
                                        32873, 0, 32835, 32834, 32849, 32850, 32821, 32818};
    const ToolbarCase cases[] = {
        {128, 15, {32977, 32976, 33100, 32942, 32931, 32943, 33111, 0, 57603, 32983, 57607, 57664, 57669, 0,
                   57635, 57634, 57637, 57643, 57644, 0, 32913, 32911, 32809, 32975, 33115, 32811, 0, 32813,
                   32814, 32805, 32786, 32787, 32803, 0, 32926, 32915, 33029, 33030, 32812, 0, 32910, 32788,
                   32815, 32816, 32817, 0, 57664}, 0},
        {348, 15, {32977, 32976, 33100, 32942, 32931, 32943, 33111, 0, 57603, 32983, 57607, 57664, 57669, 0,
                   57635, 57634, 57637, 57643, 57644, 0, 32913, 32911, 32809, 32975, 33115, 32811, 0, 32803,
                   32805, 32786, 32787, 32910, 32788, 0, 32815, 32816, 32817, 32813, 32814, 0, 32926, 32915,
                   33029, 33030, 32812, 0, 57664}, 0},
        {149, 15, picture, 0},
        {347, 15, picture, 0},
        {378, 16, {57664, 57607, 57666, 57696, 32811}, 0},
        {169, 15, {33102, 33100, 57632, 33156, 32992}, 170},
        {171, 15, {33107, 33105, 32963, 33102, 33100, 33101, 57632, 32796, 32797, 32987}, 172},
        {379, 15, {33107, 33105, 33150, 57632, 32796, 32797, 32987}, 597},
        {380, 15, {33140, 57632, 33157, 32992}, 598},
        {381, 15, {33151, 57632, 33158, 32992}, 602},
        {382, 15, {33107, 33105, 33151, 33152, 57632, 32796, 32797, 32987}, 606},
        {184, 15, {33134, 33135}, 0},
        {181, 15, {32992, 33106}, 0},
    };
    for (const CPeResourceReader* library : Libraries()) {
        EXPECT_EQ(library->Names(kResourceToolbar).size(), std::size(cases));
        for (const ToolbarCase& c : cases) {
            SCOPED_TRACE("toolbar " + std::to_string(c.id));
            ToolbarLayout layout;
            std::string error;
            ASSERT_TRUE(ParseToolbarLayout(library->Bytes(kResourceToolbar, c.id), layout, error)) << error;
            EXPECT_EQ(layout.version, 1);
            EXPECT_EQ(layout.buttonWidth, 16);
            EXPECT_EQ(layout.buttonHeight, c.height);
            // Compares the separators too, so a moved gap fails as well as a moved button.
            EXPECT_EQ(layout.commands, c.buttons);
            int images = 0;
            // Separators have no image in the strip. The picture list has 28 entries with 4
            // separators, which leaves 24 images and a strip 24 * 16 = 384 wide.
            for (uint16_t command : c.buttons) images += command != 0;
            for (int strip : {c.id, c.highColourStrip}) {
                // Skips the missing second strip; 0 is no bitmap number and would fail to decode.
                if (strip == 0) continue;
                Dib dib;
                ASSERT_TRUE(DecodeDib(library->Bytes(kResourceBitmap, strip), false, dib)) << strip;
                EXPECT_EQ(dib.width, 16 * images) << "strip " << strip;
            }
        }
    }
}

// An icon group with its images in stored order, since the test compares them position by
// position.
struct IconCase {
    int id;
    std::vector<std::pair<int, int>> images;  // size, bits per pixel
};

const std::vector<IconCase>& IconCases() {
    // Image lists that many groups share. They are copied into the static table on the first call,
    // so the returned reference does not depend on these locals.
    const std::vector<std::pair<int, int>> pane{{32, 4}, {16, 4}}, paneHc{{32, 4}, {16, 8}}, one{{16, 8}};
    const std::vector<std::pair<int, int>> document{{32, 4}, {16, 4}, {32, 8}, {16, 8}};
    static const std::vector<IconCase> cases = {
        {128, {{48, 4}, {32, 4}, {24, 4}, {16, 4}, {48, 8}, {32, 8}, {24, 8}, {16, 8}, {48, 32}, {32, 32},
               {24, 32}, {16, 32}}},
        {129, document}, {130, document}, {152, one}, {153, one}, {154, one}, {155, one}, {156, one},
        {157, one}, {161, pane}, {162, paneHc}, {165, pane}, {167, pane}, {168, paneHc},
        {333, pane}, {334, {{32, 4}, {16, 4}, {16, 8}}}, {376, pane}, {377, pane}, {378, paneHc},
        {379, pane}, {380, paneHc}, {381, pane}, {552, pane}, {553, paneHc}, {554, pane}, {556, paneHc},
        {561, pane}, {562, paneHc},
    };
    return cases;
}

TEST(PictureResources, IconGroupsHoldTheirImagesWithMasksAndNoImageIsBlank) {
    for (const CPeResourceReader* library : Libraries()) {
        EXPECT_EQ(library->Names(kResourceGroupIcon).size(), 28u);
        // The sum of the images in IconCases: 12 for group 128, 8 for two document groups, 6
        // single ones, 18 pairs and 3 for group 334 make 65. A changed image list has to be
        // carried over to this number.
        EXPECT_EQ(library->Names(kResourceIcon).size(), 65u);
        for (const IconCase& c : IconCases()) {
            SCOPED_TRACE("icon " + std::to_string(c.id));
            std::vector<ResourceGroupImage> images;
            std::string error;
            // The flag says whether the group describes cursors; here it is an icon group.
            ASSERT_TRUE(ParseResourceGroup(library->Bytes(kResourceGroupIcon, c.id), false, images, error)) << error;
            // Has to stop the test on a mismatch, because the loop below uses the same index for
            // both lists.
            ASSERT_EQ(images.size(), c.images.size());
            int clearPixels = 0;
            for (size_t i = 0; i < images.size(); ++i) {
                auto [size, bits] = c.images[i];
                EXPECT_EQ(images[i].width, size);
                EXPECT_EQ(images[i].bitCount, bits);
                Dib dib;
                // The group holds only descriptions; the pixels are in a separate icon resource
                // found through imageId. The flag true makes DecodeDib halve the stated height and
                // apply the mask.
                ASSERT_TRUE(DecodeDib(library->Bytes(kResourceIcon, images[i].imageId), true, dib)) << i;
                EXPECT_EQ(dib.width, size);
                EXPECT_EQ(dib.height, size);
                EXPECT_EQ(dib.bits, bits);
                std::set<Pixel> colours;
                int clear = 0;
                // The icon is surveyed as a single cell. kAlpha fits every depth here because the
                // decoder has turned masked pixels into alpha 0.
                Survey(dib, 0, dib.width, kAlpha, colours, clear);
                EXPECT_GE(colours.size(), 2u) << "image " << i;
                clearPixels += clear;
            }
            // Summed over the group, so one image that fills its whole square is allowed as long
            // as another has clear pixels.
            EXPECT_GT(clearPixels, 0) << "the masks hide nothing";
        }
    }
}

TEST(PictureResources, CursorsAreMonochrome32PixelImagesWithTheirHotSpot) {
    for (const CPeResourceReader* library : Libraries()) {
        EXPECT_EQ(library->Names(kResourceGroupCursor).size(), 4u);
        for (int id : {IDC_MOVE_TOOL, IDC_ZOOM_TOOL, 432, 433}) {
            SCOPED_TRACE("cursor " + std::to_string(id));
            std::vector<ResourceGroupImage> images;
            std::string error;
            ASSERT_TRUE(ParseResourceGroup(library->Bytes(kResourceGroupCursor, id), true, images, error)) << error;
            ASSERT_EQ(images.size(), 1u);
            std::span<const uint8_t> data = library->Bytes(kResourceCursor, images[0].imageId);
            // The first four bytes are the hot spot, x and then y as 16-bit values, and the
            // picture follows them.
            ASSERT_GT(data.size(), 4u);
            EXPECT_EQ(Le16(data, 0), 16u);
            EXPECT_EQ(Le16(data, 2), 9u);
            Dib dib;
            // Past the hot spot the data has the same form as an icon image, with doubled height
            // and a mask.
            ASSERT_TRUE(DecodeDib(data.subspan(4), true, dib));
            EXPECT_EQ(dib.width, 32);
            EXPECT_EQ(dib.height, 32);
            EXPECT_EQ(dib.bits, 1);
            // The hot spot lies on the drawn shape or inside it, never far out in the clear part.
            int drawnNear = 0;
            // A window of 7 by 7 pixels around the hot spot at 16, 9, reaching three pixels to
            // each side. One visible pixel in it is enough.
            for (int y = 6; y <= 12; ++y)
                for (int x = 13; x <= 19; ++x) drawnNear += dib.At(x, y).a != 0;
            EXPECT_GT(drawnNear, 0);
        }
    }
}

// The same pictures in both libraries; icon and cursor images are compared through their groups because
// their own numbers are the resource compiler's.
TEST(PictureResources, BothLibrariesCarryTheSamePictures) {
    const CPeResourceReader& en = EnglishLibrary();
    const CPeResourceReader& de = GermanLibrary();
    for (uint16_t type : {kResourceBitmap, kResourceToolbar}) {
        // The names must agree before the loop, which takes them from the English library and
        // looks them up in both.
        ASSERT_EQ(en.Names(type), de.Names(type));
        for (const ResourceId& name : en.Names(type)) {
            std::span<const uint8_t> a = en.Bytes(type, name), b = de.Bytes(type, name);
            // The form with four iterators also compares the lengths, so a picture that is merely
            // the beginning of the other one does not pass.
            EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << type << "/" << name.ToString();
        }
    }
    for (auto [groupType, imageType] : {std::pair{kResourceGroupIcon, kResourceIcon},
                                        std::pair{kResourceGroupCursor, kResourceCursor}}) {
        ASSERT_EQ(en.Names(groupType), de.Names(groupType));
        for (const ResourceId& name : en.Names(groupType)) {
            std::vector<ResourceGroupImage> ea, da;
            std::string error;
            bool cursor = groupType == kResourceGroupCursor;
            ASSERT_TRUE(ParseResourceGroup(en.Bytes(groupType, name), cursor, ea, error));
            ASSERT_TRUE(ParseResourceGroup(de.Bytes(groupType, name), cursor, da, error));
            ASSERT_EQ(ea.size(), da.size());
            for (size_t i = 0; i < ea.size(); ++i) {
                // Each library is asked with the image number from its own group, and position i
                // in the group pairs the two images.
                std::span<const uint8_t> a = en.Bytes(imageType, ea[i].imageId), b = de.Bytes(imageType, da[i].imageId);
                // Two missing images would be equal as empty ranges, so an empty one is ruled out
                // first.
                EXPECT_FALSE(a.empty());
                EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << name.ToString() << " image " << i;
            }
        }
    }
}

}  // namespace
