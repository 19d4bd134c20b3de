/*
 * Pairs check box ids with the record texts they stand for; a row's position is its index in
 * FindQuery::pictureFields.
 */
#include "pictures/find/PictureFields.h"

// The lambda captures nothing, so it converts to a function pointer; the returned reference lives
// only as long as the record.
#define FIELD(id, member) {id, [](const ExifRecord& r) -> const std::string& { return r.member; }}

// A row too few would still compile and leave a null `text` at the end.
const std::array<PictureFieldRef, kPictureFieldCount> kFindPictureFields = {{
    FIELD(1104, exif.imageDescription),
    FIELD(1105, exif.make),
    FIELD(1093, exif.model),
    FIELD(1094, iptc.caption),
    FIELD(1106, iptc.writer),
    FIELD(1095, iptc.headline),
    FIELD(1107, iptc.specialInstructions),
    FIELD(1108, iptc.keywords),
    FIELD(1096, iptc.category),
    FIELD(1097, iptc.supplementalCategory),
    FIELD(1098, iptc.byline),
    FIELD(1010, iptc.bylineTitle),
    FIELD(1099, iptc.objectName),
    FIELD(1100, iptc.city),
    FIELD(1132, iptc.provinceState),
    FIELD(1102, iptc.countryCode),
    FIELD(1133, iptc.countryName),
}};
