#include "pictures/find/XmpProperties.h"

// Indexes into the pane's table (pictures/properties/XmpProperties.cpp).
const std::array<XmpPropertyRef, kFindXmpPropertyCount> kFindXmpProperties = {{
    {1110, 0},  {1111, 1},  {1112, 2},  {1113, 3},  {1114, 4},  {1115, 5},  {1116, 6},
    {1100, 7},  {1101, 8},  {1103, 9},  {1095, 10}, {1117, 11}, {1118, 12}, {1119, 13},
    {1120, 14}, {1121, 15}, {1122, 16}, {1123, 17}, {1124, 23}, {1125, 24}, {1126, 25},
    {1127, 26}, {1128, 27}, {1129, 28}, {1130, 29}, {1131, 30},
}};
