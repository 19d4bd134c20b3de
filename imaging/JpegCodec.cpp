#include "imaging/JpegCodec.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "imaging/CodecSupport.h"
#include "imaging/JpegExtendedXmp.h"
#include "imaging/MetadataSegments.h"
#include "imaging/PictureFormat.h"
#include "imaging/PictureOptions.h"
#include "imaging/PictureRows.h"
#include "imaging/ProfileFit.h"
#include "imaging/TiffDirectory.h"

// libjpeg reports errors through error_exit, which jumps back here by longjmp. The functions holding a setjmp
// keep only trivially destructible locals; what they allocate is owned by their callers.

namespace {

constexpr const char* kName = "JPEG";

struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
  bool truncated;
};

void ExitByJump(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX] = {};
  info->err->format_message(info, text);
  codec::Fail(kName, text);
  longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
void EmitNothing(j_common_ptr, int) {}
// The library goes on past the end of the data with grey rows, and only warns.
void NoteEnd(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<JpegError*>(info->err)->truncated = true;
}
void OutputNothing(j_common_ptr) {}

void InstallErrorHandler(JpegError& error) {
  jpeg_std_error(&error.manager);
  error.manager.error_exit = ExitByJump;
  error.manager.emit_message = EmitNothing;
  error.manager.output_message = OutputNothing;
}

// The largest power-of-two reduction (at most 8) that keeps both sides at or above the asked minimum; smaller
// still when only that fits the memory ceiling.
unsigned ChooseScaleDenominator(uint32_t width, uint32_t height, uint32_t bpp, const DecodeOptions& options) {
  if (options.minWidth == 0 && options.minHeight == 0) return 1;
  const uint64_t needWidth = std::min<uint64_t>(width, options.minWidth);
  const uint64_t needHeight = std::min<uint64_t>(height, options.minHeight);
  unsigned denominator = 1;
  for (unsigned d = 2; d <= 8; d *= 2) {
    const uint64_t w = (width + d - 1) / d, h = (height + d - 1) / d;
    const bool fits = codec::PictureBytes((width + denominator - 1) / denominator,
                                          (height + denominator - 1) / denominator, bpp) <= options.maxBytes;
    if ((w < needWidth || h < needHeight) && fits) break;
    denominator = d;
  }
  return denominator;
}

// Where the compressed bytes come from: a whole file in memory, or an open file read as the decoder goes.
struct JpegInput {
  const uint8_t* data = nullptr;
  size_t size = 0;
  std::FILE* file = nullptr;
};

// A multi-picture index (APP2 "MPF") gives offsets of pictures behind this one in the old file; a new stream
// has none of them there.
bool DescribesOldStream(jpeg_saved_marker_ptr m) {
  return m->marker == JPEG_APP0 + 2 && m->data_length >= 4 && std::memcmp(m->data, "MPF", 4) == 0;
}

// How many bytes follow the end of image of a stream read to its last row: a camera's trailer (more pictures, a
// video, maker data), which a new stream does not carry. Padding of zeros or fill bytes carries nothing.
size_t TrailerBytes(j_decompress_ptr info, const JpegInput& input) {
  if (input.data == nullptr || info->src->bytes_in_buffer > input.size) return 0;
  size_t end = input.size - info->src->bytes_in_buffer;
  // The end-of-image marker is read already unless the last entropy bytes before it are still unread.
  if (!jpeg_input_complete(info) && info->unread_marker != JPEG_EOI) {
    const uint8_t marker[] = {0xFF, JPEG_EOI};
    const uint8_t* found = std::search(input.data + end, input.data + input.size, marker, marker + 2);
    end = found == input.data + input.size ? input.size : size_t(found - input.data) + 2;
  }
  const bool padding = std::all_of(input.data + end, input.data + input.size, [](uint8_t b) { return b == 0 || b == 0xFF; });
  return padding ? 0 : input.size - end;
}

// A file without a JFIF density (a camera's) may give its resolution in its Exif: that is the file's own too.
void ResolutionFromExif(CPicture& picture) {
  for (const RawSegment& segment : picture.RawSegments()) {
    if (KindOfSegment(segment) != SegmentKind::kExif) continue;
    const std::vector<uint8_t> structure = SegmentPayload(segment);
    CTiffReader tiff(structure.data(), structure.size());
    TiffDirectory first;
    if (!tiff.Start() || !ReadTiffDirectory(tiff, tiff.FirstIfd(), first)) return;
    const auto number = [&](const std::vector<uint8_t>& b, size_t at) {
      return tiff.IsLittleEndian() ? uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24)
                                   : uint32_t(uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]);
    };
    const auto dpi = [&](uint16_t tag, double scale) -> uint32_t {
      const TiffEntry* entry = first.Find(tag);
      if (entry == nullptr || entry->type != 5 || entry->count != 1 || entry->value.size() < 8) return 0;
      const uint32_t denominator = number(entry->value, 4);
      const double value = denominator == 0 ? 0 : number(entry->value, 0) * scale / denominator;
      return value >= 1 && value <= 65535 ? uint32_t(std::lround(value)) : 0;
    };
    const TiffEntry* unit = first.Find(0x0128);
    const uint16_t unitValue = unit != nullptr && unit->type == 3 && unit->count == 1 && unit->value.size() >= 2
                                   ? uint16_t(tiff.IsLittleEndian() ? unit->value[0] | unit->value[1] << 8
                                                                    : unit->value[0] << 8 | unit->value[1])
                                   : 2;
    if (unitValue != 2 && unitValue != 3) return;
    const double scale = unitValue == 3 ? 2.54 : 1.0;
    const uint32_t x = dpi(0x011A, scale), y = dpi(0x011B, scale);
    if (x != 0 && y != 0) picture.SetResolution(x, y);
    return;
  }
}

// Into `sink`; the metadata into `picture` when there is one.
bool ReadJpeg(jpeg_decompress_struct* info, JpegError* error, const JpegInput* input, CPictureRowSink* sink,
              CPicture* picture, const DecodeOptions* options, PictureSize* storedSize, std::vector<uint8_t>* cmykRow,
              const std::vector<RgbQuad>* greys) {
  if (setjmp(error->jump)) return false;
  jpeg_create_decompress(info);
  if (input->file != nullptr) jpeg_stdio_src(info, input->file);
  else jpeg_mem_src(info, input->data, static_cast<unsigned long>(input->size));
  // Every segment the encoder does not write itself: JFIF (APP0) and Adobe's colour transform (APP14) it does.
  for (int app = 1; app < 16; ++app)
    if (app != 14) jpeg_save_markers(info, JPEG_APP0 + app, 0xFFFF);
  jpeg_save_markers(info, JPEG_COM, 0xFFFF);
  if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return false;
  const uint32_t width = info->image_width, height = info->image_height;
  if (!codec::CheckSize(kName, width, height, *options)) return false;
  if (storedSize != nullptr) *storedSize = PictureSize{width, height};

  const bool gray = info->num_components == 1;
  const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
  if (!gray && !cmyk && info->num_components != 3) return false;
  info->out_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
  info->scale_num = 1;
  info->scale_denom = ChooseScaleDenominator(width, height, gray ? 8 : 24, *options);
  info->dct_method = JDCT_ISLOW;
  // The library's own buffers (the whole picture's coefficients for a progressive file) are bounded by the
  // picture window's ceiling: scaling does not shrink them, and a thumbnail of a large photo must still come.
  info->mem->max_memory_to_use = long(std::min<uint64_t>(std::max(options->maxBytes, kPictureMaxBytes), LONG_MAX));
  jpeg_calc_output_dimensions(info);
  if (!sink->Begin(info->output_width, info->output_height, gray ? 8 : 24, *greys)) return false;

  jpeg_start_decompress(info);
  if (info->output_components != (gray ? 1 : cmyk ? 4 : 3)) return false;
  if (cmyk) cmykRow->resize(size_t(info->output_width) * 4);
  bool ok = true;
  while (ok && info->output_scanline < info->output_height) {
    const uint32_t y = info->output_scanline;
    JSAMPROW row = cmyk ? cmykRow->data() : sink->Row(y);
    if (jpeg_read_scanlines(info, &row, 1) != 1) {
      ok = false;
      break;
    }
    if (cmyk) {
      // Adobe writes CMYK inverted; the product with K gives the visible colour.
      uint8_t* out = sink->Row(y);
      for (uint32_t x = 0; x < info->output_width; ++x) {
        const unsigned k = (*cmykRow)[x * 4 + 3];
        out[x * 3 + 0] = uint8_t((*cmykRow)[x * 4 + 2] * k / 255);
        out[x * 3 + 1] = uint8_t((*cmykRow)[x * 4 + 1] * k / 255);
        out[x * 3 + 2] = uint8_t((*cmykRow)[x * 4 + 0] * k / 255);
      }
    }
    ok = sink->RowDone(y);
  }
  if (picture == nullptr) return ok;
  // The colour planes' sampling, for a save that keeps it.
  if (info->num_components == 3) {
    const jpeg_component_info* c = info->comp_info;
    const bool full = c[0].h_samp_factor == c[1].h_samp_factor && c[0].v_samp_factor == c[1].v_samp_factor;
    const bool half = c[0].h_samp_factor == 2 * c[1].h_samp_factor && c[0].v_samp_factor == c[1].v_samp_factor;
    picture->SetCodecOption(kFormatJpeg, kJpegSamplingOwn | (full ? kJpegSubsample444 : half ? kJpegSubsample422 : 0));
  }
  for (jpeg_saved_marker_ptr m = info->marker_list; ok && m != nullptr; m = m->next)
    if (!DescribesOldStream(m))
      picture->RawSegments().push_back(RawSegment{uint8_t(m->marker), std::vector<uint8_t>(m->data, m->data + m->data_length)});
  if (ok && !error->truncated) picture->SetUnheldFileData(UnheldFileData{0, TrailerBytes(info, *input)});
  JoinExtendedXmp(picture->RawSegments());
  if (info->density_unit == 1) picture->SetResolution(info->X_density, info->Y_density);
  if (info->density_unit == 2)
    picture->SetResolution(uint32_t(info->X_density * 254 / 100), uint32_t(info->Y_density * 254 / 100));
  if (info->density_unit != 1 && info->density_unit != 2) ResolutionFromExif(*picture);
  return ok;
}

// libjpeg's own scaling of a quality to its tables, continued to fractions.
int QualityScale(float quality) {
  const double q = std::isfinite(quality) ? std::clamp<double>(quality, 1, 100) : 90;
  return int(std::lround(q < 50 ? 5000 / q : 200 - q * 2));
}

bool WriteJpeg(jpeg_compress_struct* info, JpegError* error, const CPicture* picture, float quality, uint32_t options,
               unsigned char** buffer, unsigned long* length, std::vector<uint8_t>* rowBuffer) {
  if (setjmp(error->jump)) return false;
  jpeg_create_compress(info);
  jpeg_mem_dest(info, buffer, length);
  const uint32_t bpp = picture->GetBpp();
  const bool gray = JpegWritesGrey(*picture);
  info->image_width = picture->GetWidth();
  info->image_height = picture->GetHeight();
  info->input_components = gray ? 1 : 3;
  info->in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(info);
  jpeg_set_linear_quality(info, QualityScale(quality), TRUE);
  info->optimize_coding = (options & kJpegOptimize) != 0;
  if (!gray) {
    const bool full = (options & kJpegSubsample444) != 0, half = (options & kJpegSubsample422) != 0;
    info->comp_info[0].h_samp_factor = full ? 1 : 2;
    info->comp_info[0].v_samp_factor = full || half ? 1 : 2;
  }
  if (options & kJpegProgressive) jpeg_simple_progression(info);
  if (picture->GetXDpi() != 0 && picture->GetYDpi() != 0 && picture->GetXDpi() <= 65535 &&
      picture->GetYDpi() <= 65535) {
    info->density_unit = 1;
    info->X_density = uint16_t(picture->GetXDpi());
    info->Y_density = uint16_t(picture->GetYDpi());
  }
  jpeg_start_compress(info, TRUE);
  const bool profileFits = ProfileFitsPixels(*picture, kFormatJpeg);
  const auto write = [info](const RawSegment& segment) {
    if (segment.bytes.size() <= 65533)
      jpeg_write_marker(info, segment.marker, segment.bytes.data(), unsigned(segment.bytes.size()));
  };
  for (const RawSegment& segment : picture->RawSegments()) {
    const SegmentKind kind = KindOfSegment(segment);
    if (segment.marker == 0 || (kind == SegmentKind::kIcc && !profileFits)) continue;
    if (kind == SegmentKind::kXmp) {
      for (const RawSegment& part : JpegXmpSegments(SegmentPayload(segment))) write(part);
    } else {
      write(segment);
    }
  }
  const uint32_t width = picture->GetWidth();
  for (uint32_t y = 0; y < picture->GetHeight(); ++y) {
    JSAMPROW row = nullptr;
    if (bpp == 24) {
      row = const_cast<uint8_t*>(picture->GetRow(y));
    } else if (gray) {
      // Palette indices to grey levels.
      for (uint32_t x = 0; x < width; ++x) (*rowBuffer)[x] = picture->Palette()[picture->GetRow(y)[x]].red;
      row = rowBuffer->data();
    } else {
      for (uint32_t x = 0; x < width; ++x) {
        const RgbQuad c = picture->GetPixelColor(x, y);
        (*rowBuffer)[x * 3 + 0] = c.blue;
        (*rowBuffer)[x * 3 + 1] = c.green;
        (*rowBuffer)[x * 3 + 2] = c.red;
      }
      row = rowBuffer->data();
    }
    jpeg_write_scanlines(info, &row, 1);
  }
  jpeg_finish_compress(info);
  return true;
}

bool Decode(const JpegInput& input, CPictureRowSink& sink, CPicture* picture, const DecodeOptions& options,
            PictureSize* storedSize) {
  if (input.file != nullptr) {
    const int first = std::getc(input.file), second = std::getc(input.file);
    if (first != 0xFF || second != 0xD8 || std::fseek(input.file, -2, SEEK_CUR) != 0)
      return codec::Fail(kName, "not a JPEG file");
  } else if (input.size < 4 || input.data[0] != 0xFF || input.data[1] != 0xD8) {
    return codec::Fail(kName, "not a JPEG file");
  }
  jpeg_decompress_struct info{};
  JpegError error{};
  InstallErrorHandler(error);
  error.manager.emit_message = NoteEnd;
  info.err = &error.manager;
  std::vector<uint8_t> cmykRow;
  std::vector<RgbQuad> greys(256);
  for (size_t i = 0; i < greys.size(); ++i) greys[i] = RgbQuad{uint8_t(i), uint8_t(i), uint8_t(i), 255};
  bool ok = false;
  try {
    ok = ReadJpeg(&info, &error, &input, &sink, picture, &options, storedSize, &cmykRow, &greys);
  } catch (...) {
    jpeg_destroy_decompress(&info);
    throw;
  }
  jpeg_destroy_decompress(&info);
  if (ok && error.truncated) codec::WarnTruncated(kName);
  return ok;
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options,
                PictureSize* storedSize) {
  return codec::DecodeWhole(kName, picture, options, [&](CPictureRowSink& rows) {
    return Decode(JpegInput{data, size, nullptr}, rows, &picture, options, storedSize);
  });
}

bool DecodeJpegRows(const uint8_t* data, size_t size, CPictureRowSink& sink, const DecodeOptions& options) {
  return Decode(JpegInput{data, size, nullptr}, sink, nullptr, options, nullptr);
}

bool DecodeJpegRows(std::FILE* file, CPictureRowSink& sink, const DecodeOptions& options) {
  return Decode(JpegInput{nullptr, 0, file}, sink, nullptr, options, nullptr);
}

bool EncodeJpeg(const CPicture& picture, float quality, uint32_t options, std::vector<uint8_t>& out) {
  out.clear();
  if (!picture.IsValid()) return false;
  jpeg_compress_struct info{};
  JpegError error{};
  InstallErrorHandler(error);
  info.err = &error.manager;
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  std::vector<uint8_t> rowBuffer(size_t(picture.GetWidth()) * 3);
  const bool ok = WriteJpeg(&info, &error, &picture, quality, options, &buffer, &length, &rowBuffer);
  jpeg_destroy_compress(&info);
  if (ok && buffer != nullptr) out.assign(buffer, buffer + length);
  std::free(buffer);
  return ok && !out.empty();
}

bool JpegWritesGrey(const CPicture& picture) { return picture.IsGrayScale() && picture.GetBpp() == 8; }
