/*
 * Leaves the lookup to the imaging code, keeping no list here.
 */
#include "engine/details/PictureTypes.h"

#include "imaging/ImageTypeTable.h"

int ImageTypeFromExtension(std::u16string_view name) { return GetPictureFormatFromPath(name); }
