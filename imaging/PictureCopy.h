#pragma once
// A copy of a large picture takes long enough to be felt; this one is made a piece at a time so that a stop
// asked for meanwhile is seen within a piece.
#include <functional>

#include "imaging/Picture.h"

// Everything of a picture but its size, pixels, palette, selection mask and frames.
void CopyPictureSettings(const CPicture& from, CPicture& to);

// Copies the pixels of `from` into `to`, made already with the same size and depth; false when `stop` said so
// between pieces (the pixels then are partly copied).
bool CopyPixelsInPieces(const CPicture& from, CPicture& to, const std::function<bool()>& stop);

// Makes `to` a whole copy of `from` (pixels, palette, selection, frames and settings); false, with `to`
// emptied, when `stop` said so between pieces or the picture could not be made.
bool CopyPictureInPieces(const CPicture& from, CPicture& to, const std::function<bool()>& stop);

// What an operation that makes a new picture must carry over from the one before: the other frames, the file's
// metadata segments and the encoding settings (type, resolution, background, JPEG quality, codec option
// words, current frame and its delay). Taken when made (frames and segments are moved out, so the operation
// does not copy them) and put back by Restore into the picture as the operation left it, success or not.
class CPictureKeep {
 public:
  explicit CPictureKeep(CPicture& picture);
  // A picture of another size, or one that was turned or mirrored (`turned`), gets the Exif size of its pixels
  // and an upright orientation.
  void Restore(CPicture& picture, bool turned);

 private:
  CPicture settings_;
  std::vector<CPicture> frames_;
  std::vector<RawSegment> segments_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
};

// With several frames: the picture as it is now (pixels, palette, transparency) becomes its current frame in the
// frame list, so that what the screen shows is what is written. The frame keeps its delay.
void StoreCurrentFrame(CPicture& picture);
