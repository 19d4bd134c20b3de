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
