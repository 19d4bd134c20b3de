#include "pictures/find/XmpProperties.h"

namespace {

constexpr char kDublinCore[] = "http://purl.org/dc/elements/1.1/";
constexpr char kIptcCore[] = "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/";
constexpr char kPhotoshop[] = "http://ns.adobe.com/photoshop/1.0/";
constexpr char kRights[] = "http://ns.adobe.com/xap/1.0/rights/";
constexpr char kMediaManagement[] = "http://ns.adobe.com/xap/1.0/mm/";

}  // namespace

const std::array<XmpPropertyRef, kFindXmpPropertyCount> kFindXmpProperties = {{
    {1110, kDublinCore, "title"},
    {1111, kDublinCore, "description"},
    {1112, kDublinCore, "source"},
    {1113, kDublinCore, "identifier"},
    {1114, kDublinCore, "language"},
    {1115, kDublinCore, "publisher"},
    {1116, kIptcCore, "Location"},
    {1100, kIptcCore, "City"},
    {1101, kIptcCore, "ProvinceState"},
    {1103, kIptcCore, "Country"},
    {1095, kIptcCore, "Headline"},
    {1117, kIptcCore, "Event"},
    {1118, kPhotoshop, "Author"},
    {1119, kPhotoshop, "Copyright"},
    {1120, kPhotoshop, "Credit"},
    {1121, kPhotoshop, "Source"},
    {1122, kPhotoshop, "City"},
    {1123, kPhotoshop, "Country"},
    {1124, kRights, "UsageTerms"},
    {1125, kRights, "OwnerName"},
    {1126, kRights, "WebStatement"},
    {1127, kMediaManagement, "DocumentID"},
    {1128, kMediaManagement, "InstanceID"},
    {1129, kMediaManagement, "OriginalDocumentID"},
    {1130, kMediaManagement, "VersionID"},
    {1131, kMediaManagement, "DerivedFrom"},
}};
