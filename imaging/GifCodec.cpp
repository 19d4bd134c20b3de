#include "imaging/GifCodec.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_set>

#include "imaging/CodecSupport.h"
#include "imaging/MetadataSegments.h"
#include "imaging/PictureFormat.h"

namespace {

// The application extension that holds how often an animation repeats.
constexpr char kLoopApplication[] = "NETSCAPE2.0";
// The application extension that holds an XMP packet as raw bytes, the blocks' length bytes among them.
constexpr char kXmpApplication[] = "XMP DataXMP";

constexpr const char* kName = "GIF";
// One LZW code of at least 2 bits can stand for at most 4096 pixels.
constexpr uint64_t kMaxPixelsPerByte = 4096 * 4;

struct MemoryInput {
  const uint8_t* data;
  size_t size;
  size_t position;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
  auto* input = static_cast<MemoryInput*>(gif->UserData);
  const size_t n = std::min<size_t>(size_t(count), input->size - input->position);
  std::memcpy(out, input->data + input->position, n);
  input->position += n;
  return int(n);
}

int WriteToVector(GifFileType* gif, const GifByteType* data, int count) {
  static_cast<std::vector<uint8_t>*>(gif->UserData)->insert(
      static_cast<std::vector<uint8_t>*>(gif->UserData)->end(), data, data + count);
  return count;
}

bool GifFail(GifFileType* gif, const char* what) {
  const char* text = GifErrorString(gif != nullptr ? gif->Error : 0);
  return codec::Fail(kName, std::string(what) + (text != nullptr ? std::string(": ") + text : std::string()));
}

struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int error = 0;
    if (gif != nullptr) DGifCloseFile(gif, &error);
  }
};

// The image just read, as screen rows of palette indexes with the colour map that goes with them.
struct ImageRecord {
  uint32_t left, top, width, height;
  std::vector<uint8_t> indexes;
  std::vector<RgbQuad> colours;
  int transparent;
};

bool ReadImage(GifFileType* gif, ImageRecord& image, uint64_t& budget) {
  if (DGifGetImageDesc(gif) == GIF_ERROR) return GifFail(gif, "bad image descriptor");
  const GifImageDesc& desc = gif->Image;
  if (desc.Width <= 0 || desc.Height <= 0) return codec::Fail(kName, "an image has no pixels");
  const uint64_t pixels = uint64_t(desc.Width) * uint64_t(desc.Height);
  if (pixels > budget) return codec::Fail(kName, "the images exceed the pixel limit");
  budget -= pixels;
  const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
  if (map == nullptr) return codec::Fail(kName, "an image has no colour map");
  image.left = uint32_t(desc.Left), image.top = uint32_t(desc.Top);
  image.width = uint32_t(desc.Width), image.height = uint32_t(desc.Height);
  image.colours.assign(256, RgbQuad{0, 0, 0, 255});
  for (int i = 0; i < map->ColorCount && i < 256; ++i)
    image.colours[size_t(i)] = RgbQuad{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 255};
  image.indexes.assign(pixels, 0);
  // Interlaced images arrive in four passes; giflib hands out the rows in stored order.
  static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  const int passes = desc.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass)
    for (int y = desc.Interlace ? kStart[pass] : 0; y < desc.Height; y += desc.Interlace ? kStep[pass] : 1)
      if (DGifGetLine(gif, image.indexes.data() + size_t(y) * image.width, desc.Width) == GIF_ERROR)
        return GifFail(gif, "truncated image data");
  return true;
}

void DrawOnto(CPicture& canvas, const ImageRecord& image) {
  for (uint32_t y = 0; y < image.height && image.top + y < canvas.GetHeight(); ++y) {
    uint8_t* row = canvas.GetRow(image.top + y);
    for (uint32_t x = 0; x < image.width && image.left + x < canvas.GetWidth(); ++x) {
      const uint8_t index = image.indexes[size_t(y) * image.width + x];
      if (int(index) == image.transparent) continue;
      const RgbQuad c = image.colours[index];
      uint8_t* p = row + size_t(image.left + x) * 4;
      p[0] = c.blue, p[1] = c.green, p[2] = c.red, p[3] = 255;
    }
  }
}

void ClearRect(CPicture& canvas, uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
  for (uint32_t y = top; y < top + height && y < canvas.GetHeight(); ++y)
    for (uint32_t x = left; x < left + width && x < canvas.GetWidth(); ++x)
      std::memset(canvas.GetRow(y) + size_t(x) * 4, 0, 4);
}

// What a walk over the blocks finds of one image without decoding it: its place and the control block before it.
struct ImageLayout {
  uint32_t left = 0, top = 0, width = 0, height = 0;
  GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  bool controlled = false;
};

// Skips data sub-blocks up to their terminator; false at the end of the data.
bool SkipSubBlocks(const uint8_t* data, size_t size, size_t& at) {
  while (at < size) {
    const size_t length = data[at++];
    if (length == 0) return true;
    at += length;
  }
  return false;
}

// The images of the file in order, found by their descriptors; the walk stops at the trailer, at a block it does
// not know and at the end of the data, where the decode itself says what is wrong.
std::vector<ImageLayout> ScanImages(const uint8_t* data, size_t size) {
  std::vector<ImageLayout> images;
  if (size < 13) return images;
  size_t at = 13;
  if (data[10] & 0x80) at += size_t(3) << ((data[10] & 7) + 1);
  ImageLayout next;
  while (at < size) {
    const uint8_t kind = data[at++];
    if (kind == 0x21) {
      if (at >= size) break;
      const uint8_t label = data[at++];
      if (label == GRAPHICS_EXT_FUNC_CODE && at + 5 <= size && data[at] >= 4) {
        DGifExtensionToGCB(4, data + at + 1, &next.control);
        next.controlled = true;
      }
      if (!SkipSubBlocks(data, size, at)) break;
    } else if (kind == 0x2C) {
      if (at + 9 > size) break;
      next.left = codec::Le16(data + at), next.top = codec::Le16(data + at + 2);
      next.width = codec::Le16(data + at + 4), next.height = codec::Le16(data + at + 6);
      const uint8_t packed = data[at + 8];
      at += 9;
      if (packed & 0x80) at += size_t(3) << ((packed & 7) + 1);
      images.push_back(next);
      next = ImageLayout{};
      if (++at > size || !SkipSubBlocks(data, size, at)) break;  // past the code size, then the data
    } else {
      break;
    }
  }
  return images;
}

bool Overlap(const ImageLayout& a, const ImageLayout& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;
}

// A shown image of no delay that leaves itself in place.
bool Passing(const GraphicsControlBlock& control) {
  return control.DelayTime == 0 && control.DisposalMode <= DISPOSE_DO_NOT;
}

// The frame of each image, counted from 0. An image joins the frame before when it has no control block (older
// writers, ours among them, marked the later bands of a frame so); and when the image before it passes at once
// (no delay, no disposal) and it covers none of the frame so far (the bands of a frame of more than 256
// colours, each with its block, as other programs need them). An image that covers what the frame shows is a
// frame of its own even without a delay: animations written with delay 0 still have their frames.
std::vector<uint32_t> GroupFrames(const std::vector<ImageLayout>& images) {
  std::vector<uint32_t> frameOf(images.size(), 0);
  size_t first = 0;  // of the current frame
  for (size_t i = 1; i < images.size(); ++i) {
    const ImageLayout& image = images[i];
    bool joins = !image.controlled;
    const bool unmarked = image.controlled && image.control.DelayTime == 0 &&
                          image.control.DisposalMode == DISPOSAL_UNSPECIFIED;
    if (!joins && (unmarked || (images[i - 1].controlled && Passing(images[i - 1].control)))) {
      joins = true;
      for (size_t j = first; joins && j < i; ++j) joins = !Overlap(images[j], image);
    }
    if (!joins) first = i;
    frameOf[i] = frameOf[i - 1] + (joins ? 0 : 1);
  }
  return frameOf;
}

// The block that gives a frame its delay and disposal: the last of its images that does not pass at once (the
// last band), else the first.
const GraphicsControlBlock& FrameControl(const std::vector<std::pair<ImageRecord, GraphicsControlBlock>>& images) {
  for (auto it = images.rbegin(); it != images.rend(); ++it)
    if (!Passing(it->second)) return it->second;
  return images.front().second;
}

// What follows an XMP packet in its extension so that any reading of the raw bytes as blocks ends where they do:
// 1, then 255 down to 0 (the last the blocks' terminator in such a reading).
std::vector<uint8_t> XmpLeadOut() {
  std::vector<uint8_t> lead{1};
  for (int b = 255; b >= 0; --b) lead.push_back(uint8_t(b));
  return lead;
}

// The rest of an extension's blocks after `block`, appended to `out`, with each block's length byte when `raw`.
bool ReadExtensionBlocks(GifFileType* gif, GifByteType* block, bool raw, std::vector<uint8_t>& out) {
  while (block != nullptr) {
    if (raw) out.push_back(block[0]);
    out.insert(out.end(), block + 1, block + 1 + block[0]);
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return GifFail(gif, "bad extension");
  }
  return true;
}

bool DecodeRecords(GifFileType* gif, CPicture& picture, std::vector<uint8_t>& loop,
                   std::vector<RawSegment>& metadata, const DecodeOptions& options, const uint8_t* data,
                   size_t size) {
  uint32_t width = uint32_t(std::max(gif->SWidth, 0)), height = uint32_t(std::max(gif->SHeight, 0));
  const bool screenless = width == 0 || height == 0;
  if (!screenless && !codec::CheckSize(kName, width, height, options)) return false;
  uint64_t budget = std::min<uint64_t>(options.maxPixels, CPicture::kMaxPixels);
  budget = std::min<uint64_t>(budget, uint64_t(size) * kMaxPixelsPerByte);

  // Every frame is a whole canvas: what they take together is known from the blocks before any is composed.
  const std::vector<ImageLayout> layouts = ScanImages(data, size);
  if (layouts.empty()) return codec::Fail(kName, "no image");
  const std::vector<uint32_t> frameOf = GroupFrames(layouts);
  const uint64_t frameCount = uint64_t(frameOf.back()) + 1;
  if (frameCount > options.maxFrames)
    return codec::Fail(kName, "more than " + std::to_string(options.maxFrames) + " frames");
  if (screenless) {
    width = layouts.front().left + layouts.front().width;
    height = layouts.front().top + layouts.front().height;
  }
  if (!codec::CheckSize(kName, width, height, options)) return false;
  uint64_t largest = 0;
  for (const ImageLayout& layout : layouts) largest = std::max(largest, uint64_t(layout.width) * layout.height);
  const uint64_t canvasBytes = codec::PictureBytes(width, height, 32);
  const bool single = layouts.size() == 1;
  if (!single && frameCount * width * height > budget) return codec::Fail(kName, "the frames exceed the pixel limit");
  // The frames, the canvas, the canvas kept for a disposal to the previous, the copy handed out; the indexes
  // of the largest image.
  if (!codec::CheckMemory(kName, single ? largest + codec::PictureBytes(width, height, 8) + canvasBytes
                                        : (frameCount + 3) * canvasBytes + largest,
                          options))
    return false;

  std::vector<CPicture> frames;
  GraphicsControlBlock pending{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  bool pendingSeen = false;
  CPicture canvas, previous;
  std::vector<std::pair<ImageRecord, GraphicsControlBlock>> gathered;
  auto emit = [&]() -> bool {
    if (gathered.empty()) return true;
    if (!canvas.IsValid() && !codec::CreatePicture(kName, canvas, width, height, 32, options)) return false;
    const GraphicsControlBlock& frameControl = FrameControl(gathered);
    const int disposal = frameControl.DisposalMode;
    if (disposal == DISPOSE_PREVIOUS) previous = canvas;
    for (const auto& [image, control] : gathered) DrawOnto(canvas, image);
    frames.push_back(canvas);
    frames.back().SetFrameDelay(uint32_t(std::max(frameControl.DelayTime, 0)));
    if (disposal == DISPOSE_BACKGROUND)
      for (const auto& [image, control] : gathered) ClearRect(canvas, image.left, image.top, image.width, image.height);
    if (disposal == DISPOSE_PREVIOUS) canvas = previous;
    gathered.clear();
    return true;
  };

  size_t index = 0;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return GifFail(gif, "truncated");
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return GifFail(gif, "bad extension");
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
        DGifExtensionToGCB(block[0], block + 1, &pending);
        pendingSeen = true;
      }
      if (code == COMMENT_EXT_FUNC_CODE) {
        RawSegment comment{0xFE, {}};
        if (!ReadExtensionBlocks(gif, block, false, comment.bytes)) return false;
        metadata.push_back(std::move(comment));
        continue;
      }
      if (code == APPLICATION_EXT_FUNC_CODE && block != nullptr && block[0] == 11 &&
          std::memcmp(block + 1, kXmpApplication, 11) == 0) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return GifFail(gif, "bad extension");
        std::vector<uint8_t> raw;
        if (!ReadExtensionBlocks(gif, block, true, raw)) return false;
        // The packet ends before its lead-out, or at its last '>' where a writer left the lead-out away.
        const std::vector<uint8_t> lead = XmpLeadOut();
        if (raw.size() >= lead.size() && std::equal(lead.begin(), lead.end(), raw.end() - std::ptrdiff_t(lead.size())))
          raw.resize(raw.size() - lead.size());
        else
          raw.resize(size_t(std::find(raw.rbegin(), raw.rend(), uint8_t('>')).base() - raw.begin()));
        if (!raw.empty()) metadata.push_back(MakeXmpSegment(raw.data(), raw.size()));
        continue;
      }
      if (code == APPLICATION_EXT_FUNC_CODE && block != nullptr && block[0] == 11 &&
          std::memcmp(block + 1, kLoopApplication, 11) == 0) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return GifFail(gif, "bad extension");
        if (block != nullptr && block[0] >= 3 && block[1] == 1) loop.assign(block + 1, block + 4);
      }
      while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return GifFail(gif, "bad extension");
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return codec::Fail(kName, "unknown record");
    if (index >= layouts.size()) return codec::Fail(kName, "damaged block structure");
    if (index > 0 && frameOf[index] != frameOf[index - 1] && !emit()) return false;
    ImageRecord image;
    if (!ReadImage(gif, image, budget)) return false;
    if (image.left != layouts[index].left || image.top != layouts[index].top || image.width != layouts[index].width)
      return codec::Fail(kName, "damaged block structure");
    image.transparent = pendingSeen ? pending.TransparentColor : NO_TRANSPARENT_COLOR;
    if (gathered.empty() && !pendingSeen) pending = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, -1};
    gathered.emplace_back(std::move(image), pending);
    pendingSeen = false;
    ++index;
  }
  if (gathered.size() == 1 && frames.empty()) {
    // One image: keep its indexes and palette.
    const ImageRecord& image = gathered.front().first;
    if (screenless || (image.left == 0 && image.top == 0 && image.width >= width && image.height >= height)) {
      if (!codec::CreatePicture(kName, picture, image.width, image.height, 8, options)) return false;
      for (uint32_t y = 0; y < image.height; ++y)
        std::memcpy(picture.GetRow(y), image.indexes.data() + size_t(y) * image.width, image.width);
      picture.Palette() = image.colours;
      if (image.transparent >= 0 && image.transparent < 256) {
        picture.Palette()[size_t(image.transparent)].alpha = 0;
        picture.SetTransparentIndex(image.transparent);
      }
      picture.SetFrameDelay(uint32_t(std::max(gathered.front().second.DelayTime, 0)));
      return true;
    }
  }
  if (!emit()) return false;
  if (frames.empty()) return codec::Fail(kName, "no image");
  picture = frames.front();
  if (frames.size() > 1) picture.Frames() = std::move(frames);
  return true;
}

// One image of a frame: the picture's own palette for indexed pictures, else a rectangle of rows (or of one row
// in pieces) that holds at most 256 distinct colours.
struct Band {
  uint32_t left = 0, top = 0, width = 0, height = 0;
  std::vector<RgbQuad> colours;
  std::vector<uint8_t> indexes;
  int transparent = -1;
};

uint32_t ColourKey(RgbQuad c) { return c.alpha < 128 ? 0xFF000000u : (uint32_t(c.red) << 16) | (c.green << 8) | c.blue; }

// Adds the pixels x0.. of row y to the band while its colours fit; returns the column it stopped at.
uint32_t AddRow(const CPicture& frame, uint32_t y, uint32_t x0, Band& band, std::map<uint32_t, uint8_t>& lookup) {
  uint32_t x = x0;
  for (; x < frame.GetWidth(); ++x) {
    const RgbQuad c = frame.GetPixelColor(x, y);
    auto [it, added] = lookup.emplace(ColourKey(c), uint8_t(band.colours.size()));
    if (added) {
      if (band.colours.size() == 256) {
        lookup.erase(it);
        break;
      }
      if (c.alpha < 128) band.transparent = int(band.colours.size());
      band.colours.push_back(c.alpha < 128 ? RgbQuad{0, 0, 0, 0} : RgbQuad{c.blue, c.green, c.red, 255});
    }
    band.indexes.push_back(it->second);
  }
  return x;
}

std::vector<Band> MakeBands(const CPicture& frame) {
  std::vector<Band> bands;
  const uint32_t width = frame.GetWidth();
  if (frame.IsIndexed()) {
    Band band{0, 0, width, frame.GetHeight(), frame.Palette(), {}, frame.GetTransparentIndex()};
    for (size_t i = 0; band.transparent < 0 && i < band.colours.size(); ++i)
      if (band.colours[i].alpha == 0) band.transparent = int(i);
    band.indexes.resize(size_t(width) * frame.GetHeight());
    for (uint32_t y = 0; y < frame.GetHeight(); ++y)
      for (uint32_t x = 0; x < width; ++x) band.indexes[size_t(y) * width + x] = frame.GetPixelIndex(x, y);
    bands.push_back(std::move(band));
    return bands;
  }
  Band band;
  std::map<uint32_t, uint8_t> lookup;
  for (uint32_t y = 0; y < frame.GetHeight();) {
    // A row that does not fit is taken back by size, not by a copy of the band, which would make tall
    // pictures cost the square of their height.
    const size_t coloursBefore = band.colours.size(), indexesBefore = band.indexes.size();
    const int transparentBefore = band.transparent;
    if (AddRow(frame, y, 0, band, lookup) == width) {
      if (band.height++ == 0) band.top = y, band.width = width;
      ++y;
      continue;
    }
    if (band.height != 0) {  // the row starts the next band
      band.colours.resize(coloursBefore);
      band.indexes.resize(indexesBefore);
      band.transparent = transparentBefore;
      bands.push_back(std::move(band));
      band = Band{};
      lookup.clear();
      continue;
    }
    // A row of more than 256 colours goes in pieces.
    band = Band{};
    lookup.clear();
    for (uint32_t x = 0; x < width;) {
      Band piece;
      std::map<uint32_t, uint8_t> pieceLookup;
      const uint32_t end = AddRow(frame, y, x, piece, pieceLookup);
      piece.left = x, piece.top = y, piece.width = end - x, piece.height = 1;
      bands.push_back(std::move(piece));
      x = end;
    }
    ++y;
  }
  if (band.height != 0) bands.push_back(std::move(band));
  return bands;
}

bool PutControl(GifFileType* gif, GraphicsControlBlock control) {
  GifByteType block[4];
  const size_t length = EGifGCBToExtension(&control, block);
  return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), block) != GIF_ERROR;
}

// Comments in blocks of at most 255 bytes; an XMP packet as raw bytes, each taken as the length of the block it
// starts, followed by its lead-out.
bool PutMetadata(GifFileType* gif, const CPicture& picture) {
  bool ok = true;
  for (const RawSegment& segment : picture.RawSegments()) {
    const SegmentKind kind = KindOfSegment(segment);
    if (kind == SegmentKind::kComment) {
      ok = ok && EGifPutExtensionLeader(gif, COMMENT_EXT_FUNC_CODE) != GIF_ERROR;
      for (size_t at = 0; ok && at < segment.bytes.size(); at += 255)
        ok = EGifPutExtensionBlock(gif, int(std::min<size_t>(255, segment.bytes.size() - at)),
                                   segment.bytes.data() + at) != GIF_ERROR;
      ok = ok && EGifPutExtensionTrailer(gif) != GIF_ERROR;
    } else if (kind == SegmentKind::kXmp && GifCanHold(segment)) {
      std::vector<uint8_t> raw = SegmentPayload(segment);
      const std::vector<uint8_t> lead = XmpLeadOut();
      raw.insert(raw.end(), lead.begin(), lead.end());
      ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
           EGifPutExtensionBlock(gif, 11, kXmpApplication) != GIF_ERROR;
      for (size_t at = 0; ok && at < raw.size(); at += 1 + size_t(raw[at]))
        ok = EGifPutExtensionBlock(gif, raw[at], raw.data() + at + 1) != GIF_ERROR;
      ok = ok && EGifPutExtensionTrailer(gif) != GIF_ERROR;
    }
  }
  return ok;
}

bool PutBand(GifFileType* gif, const Band& band) {
  int count = 2;
  while (size_t(count) < band.colours.size()) count *= 2;
  std::vector<GifColorType> colours(size_t(count), GifColorType{0, 0, 0});
  for (size_t i = 0; i < band.colours.size(); ++i)
    colours[i] = GifColorType{band.colours[i].red, band.colours[i].green, band.colours[i].blue};
  ColorMapObject* map = GifMakeMapObject(count, colours.data());
  if (map == nullptr) return false;
  const bool ok = EGifPutImageDesc(gif, int(band.left), int(band.top), int(band.width), int(band.height), false,
                                   map) != GIF_ERROR;
  GifFreeMapObject(map);
  if (!ok) return false;
  std::vector<GifPixelType> line(band.width);
  for (uint32_t y = 0; y < band.height; ++y) {
    std::memcpy(line.data(), band.indexes.data() + size_t(y) * band.width, band.width);
    if (EGifPutLine(gif, line.data(), int(band.width)) == GIF_ERROR) return false;
  }
  return true;
}

}  // namespace

bool DecodeGif(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options) {
  if (size < 6 || std::memcmp(data, "GIF", 3) != 0) return codec::Fail(kName, "not a GIF file");
  MemoryInput input{data, size, 0};
  int error = 0;
  GifCloser closer{DGifOpen(&input, ReadFromMemory, &error)};
  if (closer.gif == nullptr) return codec::Fail(kName, std::string("bad header: ") + GifErrorString(error));
  std::vector<uint8_t> loop;
  std::vector<RawSegment> metadata;
  if (!DecodeRecords(closer.gif, picture, loop, metadata, options, data, size)) return false;
  if (!loop.empty()) {
    loop.insert(loop.begin(), kLoopApplication, kLoopApplication + 11);
    picture.RawSegments().push_back(MakeOwnSegment(kFormatGif, loop.data(), loop.size()));
  }
  for (RawSegment& segment : metadata) picture.RawSegments().push_back(std::move(segment));
  return true;
}

bool EncodeGif(const CPicture& picture, std::vector<uint8_t>& out) {
  const std::vector<CPicture>& frames = picture.Frames();
  const bool animated = frames.size() > 1;
  // The screen holds the largest frame: an edit may have made one frame bigger than the others.
  uint32_t width = picture.GetWidth(), height = picture.GetHeight();
  if (animated) {
    width = height = 0;
    for (const CPicture& frame : frames) width = std::max(width, frame.GetWidth()), height = std::max(height, frame.GetHeight());
  }
  if (width > 65535 || height > 65535) return codec::Fail(kName, "sides above 65535 pixels");
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  if (gif == nullptr) return codec::Fail(kName, "cannot start writing");
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, int(width), int(height), 8, 0, nullptr) != GIF_ERROR;
  // A GIF's own repeat count, or none where it had none (it plays once); other animations repeat for ever.
  static const GifByteType kForever[] = {1, 0, 0};
  const GifByteType* loop = animated && picture.GetType() != kFormatGif ? kForever : nullptr;
  for (const RawSegment& segment : picture.RawSegments())
    if (segment.marker == 0 && segment.format == kFormatGif && segment.bytes.size() == 14 &&
        std::memcmp(segment.bytes.data(), kLoopApplication, 11) == 0)
      loop = segment.bytes.data() + 11;
  if (ok && loop != nullptr)
    ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
         EGifPutExtensionBlock(gif, 11, kLoopApplication) != GIF_ERROR &&
         EGifPutExtensionBlock(gif, 3, loop) != GIF_ERROR && EGifPutExtensionTrailer(gif) != GIF_ERROR;
  ok = ok && PutMetadata(gif, picture);
  for (size_t f = 0; ok && f < (animated ? frames.size() : 1); ++f) {
    const CPicture& frame = animated ? frames[f] : picture;
    const std::vector<Band> bands = MakeBands(frame);
    // Other programs show every image with a control block as a frame of its own and dispose of each: the
    // bands before the last pass at once and stay in place, the last carries the frame's delay and disposal.
    const int disposal = animated ? DISPOSE_BACKGROUND : DISPOSAL_UNSPECIFIED;
    for (size_t b = 0; ok && b < bands.size(); ++b) {
      const bool last = b + 1 == bands.size();
      const bool control = bands.size() > 1 || animated || frame.GetFrameDelay() != 0 || bands[b].transparent >= 0;
      if (control)
        ok = PutControl(gif, GraphicsControlBlock{last ? disposal : DISPOSE_DO_NOT, false,
                                                  last ? int(frame.GetFrameDelay()) : 0, bands[b].transparent});
      ok = ok && PutBand(gif, bands[b]);
    }
  }
  if (!ok && GetPictureError().empty()) codec::Fail(kName, GifErrorString(gif->Error));
  if (EGifCloseFile(gif, &error) == GIF_ERROR && ok) ok = codec::Fail(kName, GifErrorString(error));
  return ok;
}

bool GifNeedsTrueColor(const CPicture& picture) {
  const auto needs = [](const CPicture& frame) {
    if (!frame.IsValid() || frame.IsIndexed()) return false;
    std::unordered_set<uint32_t> keys;
    for (uint32_t y = 0; y < frame.GetHeight(); ++y)
      for (uint32_t x = 0; x < frame.GetWidth(); ++x)
        if (keys.insert(ColourKey(frame.GetPixelColor(x, y))).second && keys.size() > 256) return true;
    return false;
  };
  if (picture.GetFrameCount() > 1)
    return std::any_of(picture.Frames().begin(), picture.Frames().end(), needs);
  return needs(picture);
}
