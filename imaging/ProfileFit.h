#pragma once
// An ICC profile describes pixels of one colour space (its header's bytes 16..19): over pixels written in another
// one, colour-managed programs show wrong colours, and PNG forbids a grey profile over colour. A profile is
// written only where it fits.
#include "imaging/Picture.h"

// Whether the encoder of `format` writes the picture's pixels as grey levels rather than as RGB.
bool WritesGreyPixels(const CPicture& picture, int format);
// Whether the picture's ICC profile fits the pixels `format` writes: "GRAY" over grey, "RGB " over colour.
// False without a whole profile.
bool ProfileFitsPixels(const CPicture& picture, int format);
