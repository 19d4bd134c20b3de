#pragma once
// The picture as a page shows it: only the selection when there is one (a Shift rectangle cut out upright,
// else the selection's box), with transparency blended onto white paper.
#include "imaging/Picture.h"
#include "pictures/view/PictureViewHost.h"

// An invalid picture when there is nothing to print.
CPicture PrintCopy(const CPicture& picture, const PictureViewSelection& selection);
