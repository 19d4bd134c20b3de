// The dialog templates of both language libraries: every template with its controls (number, class, style,
// text), the radio groups in template order, and a layout in which every control lies inside its dialog's
// margins and no two controls overlap unless a group box holds the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/resources/DialogLibraryTest.h"

namespace {

using dlgtest::Control;
using dlgtest::Dialog;
using dlgtest::kLibraries;

// What a described control has to be. Several kinds share one window class and differ only in the
// low style bits, such as Label, Icon, Bitmap and Etched; IsKind holds the mapping.
enum Kind {
    DefPush, Push, Check, Radio, Group, Edit, Label, Icon, Bitmap, Etched, ListBox, DropList, DropCombo, ListView,
    TreeView, Tab, DatePicker, Link, ImageButton
};
// Bits to be combined in ExpectedControl::mods. kGroupStart, which counts for radio buttons only,
// and kDisabled are checked both ways, so leaving them out demands that the style is absent. The
// others only demand something when they are set.
constexpr unsigned kGroupStart = 1, kPassword = 2, kReadOnly = 4, kCentred = 8, kMultiline = 16, kSorted = 32,
                   kDisabled = 64;
// Bits for ExpectedDialog::flags. Each one is compared both ways, so a flag left out means that
// the template must not have that style. The values overlap with those of the control bits above,
// so the two sets must not be mixed.
constexpr unsigned kPopupDialog = 1, kChildDialog = 2, kCaptionDialog = 4, kVisibleDialog = 8, kCentredDialog = 16;
// Text of the labels that serve as separator lines. It has no letters, so the count of translated
// texts passes over it.
const char* const kRule = "------------------------------------------------------------------------------";

struct ExpectedControl {
    // Not unique on its own: dialog 100 has two controls with -1, an icon and a label, and the
    // kind tells them apart.
    int32_t id;
    Kind kind;
    unsigned mods;
    // English text, compared exactly with the English library; for German a text that is not empty
    // only demands that some text is there. A null text is not compared in either language.
    const char* text;  // English; null where the text is the implementer's or empty
};

struct ExpectedDialog {
    uint16_t id;
    // Null for the pages that have no caption of their own, such as 354 and 355; the caption is
    // then not looked at.
    const char* caption;
    // The width is exact for English and a lower limit for German, while the height must match in
    // both.
    int cx, cy;
    const char* typeface;
    uint16_t pointSize;
    unsigned flags;
    // The list has to be complete, since the number of controls is compared as well. Apart from
    // the radio buttons its order is free, because MatchControls searches the whole template for
    // each entry.
    std::vector<ExpectedControl> controls;
};

// In the order of the templates' own description; radio buttons keep their group order.
const std::vector<ExpectedDialog> kDialogs = {
    {100, "About cofrix", 227, 210, "Microsoft Sans Serif", 9, kPopupDialog | kCaptionDialog | kVisibleDialog, {
        {-1, Icon, 0, nullptr}, {629, Label, 0, "cofrix, Version"}, {630, Label, 0, nullptr}, {1, DefPush, 0, "OK"},
        {631, Label, 0, nullptr}, {1019, Link, 0, nullptr}, {1080, Push, 0, "User Agreement"},
        {1083, Label, 0, "Product Version"}, {-1, Label, 0, "Acknowledgments :"}, {1154, ListBox, 0, nullptr}
    }},
    {160, "New", 185, 112, "MS Sans Serif", 8, kPopupDialog | kCaptionDialog | kVisibleDialog, {
        {1009, Label, 0, "New document type:"}, {1018, ListBox, 0, nullptr}, {1, DefPush, 0, "OK"},
        {2, Push, 0, "Cancel"}
    }},
    {311, "Password", 191, 62, "MS Shell Dlg", 8, kPopupDialog | kCaptionDialog, {
        {2, Push, 0, "Cancel"}, {1000, Edit, kPassword, nullptr}, {1001, Label, 0, "Please input password:"},
        {1, DefPush, 0, "OK"}
    }},
    {312, "Create Archive Password", 191, 91, "MS Shell Dlg", 8, kPopupDialog | kCaptionDialog, {
        {2, Push, 0, "Cancel"}, {1000, Edit, kPassword, nullptr}, {1003, Label, 0, "Plese input password:"},
        {1, DefPush, 0, "OK"}, {1002, Edit, kPassword, nullptr}, {1014, Label, 0, "Input again:"}
    }},
    {348, "Prompt", 196, 49, "MS Shell Dlg", 8, kPopupDialog | kCaptionDialog | kVisibleDialog | kCentredDialog, {
        {2, Push, 0, "Cancel"}, {1001, Label, 0, "Prompt"}
    }},
    {442, "Input", 195, 70, "MS Shell Dlg", 8, kPopupDialog | kCaptionDialog, {
        {1, DefPush, 0, "OK"}, {2, Push, 0, "Cancel"}, {1001, Label, 0, "Please input"}, {1000, Edit, 0, nullptr}
    }},
    {428, "Confirm deposit replace", 287, 137, "MS Shell Dlg", 8, kPopupDialog | kCaptionDialog, {
        {6, DefPush, 0, "&Yes"}, {2, Push, 0, "&Cancel"}, {728, Label, 0, "Whether replace exist deposit"},
        {1070, Icon, 0, nullptr}, {1073, Label, 0, "Old Deposit Size"}, {729, Label, 0, "Modified datetime:"},
        {1071, Label, 0, "Old Deposit DateTime"}, {730, Label, 0, "with"}, {1076, Icon, 0, nullptr},
        {1072, Label, 0, "New Deposit Size"}, {731, Label, 0, "Modified datetime:"},
        {1074, Label, 0, "New Deposit Date Time"}, {7, DefPush, 0, "&No"}, {33109, DefPush, 0, "&All"},
        {1001, Label, 0, "Prompt"}
    }},
    {429, "Confirm folder replace", 275, 95, "MS Shell Dlg", 8, kPopupDialog | kCaptionDialog, {
        {1001, Label, 0, "Prompt"},
        {734, Label, 0, "If deposit in the exist folder has the same as the file in the directory being moved or copied, the deposit will be replaced. Whether move or copy folder or not ?"},
        {6, DefPush, 0, "&Yes"}, {2, Push, 0, "&Cancel"}, {7, DefPush, 0, "&No"}, {33109, DefPush, 0, "&All"}
    }},
    {350, "General", 329, 180, "MS Shell Dlg", 8, kChildDialog | kCaptionDialog, {
        {1002, Check, 0, "True color icon"}, {1008, Check, 0, "Open deposit in new window"},
        {1027, DropList, 0, nullptr}, {720, Label, 0, "New archive space:"},
        {721, Label, 0, "Tabbed document window:"}, {1006, Radio, kGroupStart, "Disable"},
        {1007, Radio, 0, "Enable"}, {722, Label, 0, "Check lost cluster:"}, {1009, Radio, kGroupStart, "Disable"},
        {1010, Radio, 0, "Enable"}, {1043, DropList, 0, nullptr}, {723, Label, 0, "UI Language:"},
        {724, Label, 0, "Require restart the program after modify options"}
    }},
    {351, "Image", 334, 225, "MS Sans Serif", 8, kChildDialog | kCaptionDialog, {
        {660, Label, 0, "JPEG quality [0...100]"}, {1000, Edit, 0, nullptr}, {661, Label, 0, "X resolution [DPI]"},
        {1001, Edit, 0, nullptr}, {662, Label, 0, "Y resolution [DPI]"}, {1002, Edit, 0, nullptr},
        {663, Group, 0, "TIFF"}, {1003, Radio, kGroupStart, "auto"}, {1004, Radio, 0, "none"},
        {1005, Radio, 0, "RLE"}, {1006, Radio, 0, "Fax"}, {1007, Radio, 0, "Packbits"}, {1008, Radio, 0, "Jpeg"},
        {1009, Radio, 0, "LZW"}, {664, Group, 0, "GIF"}, {1010, Radio, kGroupStart, "LZW"}, {1011, Radio, 0, "None"},
        {1012, Radio, 0, "RLE"}, {1013, Radio, kGroupStart, "not interlaced"}, {1014, Radio, 0, "interlaced"},
        {665, Group, 0, "PNG"}, {1015, Radio, kGroupStart, "baseline"}, {1016, Radio, 0, "progressive"},
        {666, Group, 0, "JPEG"}, {1032, Check, 0, "Optimize"}, {667, Group, 0, "Sub sampling"},
        {1017, Radio, kGroupStart, "4:1:1 (high)"}, {1018, Radio, 0, "4:2:2 (medium)"},
        {1019, Radio, 0, "4:4:4 (none)"}, {668, Group, 0, "RAW"}, {1020, Radio, kGroupStart, "LIN interp."},
        {1021, Radio, 0, "VNG interp."}, {1022, Radio, 0, "PPG interp."}, {1023, Radio, 0, "AHD interp."},
        {669, Label, 0, "Require restart the program after modify options"}
    }},
    {391, "Background", 334, 135, "MS Sans Serif", 8, kChildDialog | kCaptionDialog, {
        {725, Group, 0, "Backgound"}, {1013, Radio, kGroupStart, "Color"}, {1014, Radio, 0, "Hatch"},
        {726, Group, 0, "Hatch Style"}, {1003, Radio, kGroupStart, "Horizontal hatch"},
        {1004, Radio, 0, "Vertical hatch"}, {1005, Radio, 0, "Upward hatch at 45 degrees"},
        {1006, Radio, 0, "Downward hatch at 45 degrees"}, {1007, Radio, 0, "Horizontal and vertical crosshatch"},
        {1008, Radio, 0, "Crosshatch at 45 degrees"}, {1082, Push, 0, "back color"},
        {727, Label, 0, "Require restart the program after modify options"}
    }},
    // 40 units wider than first drawn, so that the size field shows the largest archive's whole preset.
    {353, "Change Archive Space", 239, 89, "MS Shell Dlg", 8, kPopupDialog | kCaptionDialog | kVisibleDialog, {
        {1, DefPush, 0, "OK"}, {2, Push, 0, "Cancel"}, {1027, DropCombo, 0, nullptr},
        {697, Label, 0, "Archive space size:"},
        {698, Label, 0, "Tips: You can use unit KB, MB, GB, TB\nInputed size will be rounded up to times of 1G"}
    }},
    {356, "Archive Property", 252, 283, "MS Shell Dlg", 8, kPopupDialog | kCaptionDialog, {
        {1, DefPush, 0, "OK"}, {1026, Tab, 0, nullptr}
    }},
    {354, nullptr, 232, 241, "MS Shell Dlg", 8, kChildDialog, {
        {1030, Label, 0, "Archive Name"}, {708, Label, 0, kRule}, {709, Label, 0, "File Type:"},
        {1031, Label, 0, "File Type"}, {710, Label, 0, "Location:"}, {1004, Label, 0, "Location"},
        {711, Label, 0, "Size:"}, {1032, Label, 0, "Size"}, {712, Label, 0, "Creation Time:"},
        {1007, Label, 0, "Creation Time"}, {713, Label, 0, "Modified Time:"}, {1008, Label, 0, "Modified Time"},
        {714, Label, 0, "Access Time:"}, {1009, Label, 0, "Acess Time"}, {715, Label, 0, "Attribute:"},
        {1010, Label, 0, "Attribute"}, {716, Label, 0, kRule}, {717, Label, 0, kRule}, {1029, Icon, 0, nullptr}
    }},
    {355, nullptr, 232, 243, "MS Shell Dlg", 8, kChildDialog, {
        {699, Label, 0, "Archive version:"}, {1035, Label, 0, "Archive Version"},
        {700, Label, 0, "Deposit numbers:"}, {1036, Label, 0, "Archive Numbers"}, {701, Label, 0, "Folder numbers:"},
        {1037, Label, 0, "Folder Numbers"}, {702, Label, 0, "Archive space:"}, {1039, Label, 0, "Archive Space"},
        {703, Label, 0, "Used space:"}, {1040, Label, 0, "Used Space"}, {704, Label, 0, "Crypto algorithm:"},
        {1038, Label, 0, "Encrypt Method"}, {705, Label, 0, "Authenticate type:"},
        {1041, Label, 0, "Authenticate Type"}, {706, Label, 0, "Crypto version:"},
        {1042, Label, 0, "Crypto Version"}, {707, Label, 0, "Authenticate version:"},
        {1043, Label, 0, "Authen Version"}
    }},
    {345, "General", 232, 236, "MS Shell Dlg", 8, kPopupDialog | kCaptionDialog, {
        {1001, Label, 0, "Deposit Name"}, {638, Label, 0, kRule}, {639, Label, 0, "File Type :"},
        {1002, Label, 0, "Deposit Type"}, {640, Label, 0, "Position :"}, {1004, Label, 0, "Location"},
        {641, Label, 0, "Size :"}, {1005, Label, 0, "Size"}, {642, Label, 0, "Creation Time :"},
        {1007, Label, 0, "Creation Time"}, {643, Label, 0, "Modification Time:"}, {1008, Label, 0, "Modified Time"},
        {644, Label, 0, "Access Time :"}, {1009, Label, 0, "Acess Time"}, {645, Label, 0, "Attribute :"},
        {1010, Label, 0, "Attribute"}, {646, Label, 0, kRule}, {647, Label, 0, kRule}, {1000, Icon, 0, nullptr}
    }},
    {390, "Dialog", 437, 246, "MS Shell Dlg", 8, kPopupDialog | kCaptionDialog, {
        {1, DefPush, 0, "Open"}, {2, Push, 0, "Cancel"}, {1042, ListView, 0, nullptr},
        {718, Label, 0, "Deposit Name:"}, {719, Label, 0, "Deposit Type:"}, {1051, ImageButton, 0, nullptr},
        {1052, ImageButton, 0, nullptr}, {1058, TreeView, 0, nullptr}, {1053, ImageButton, 0, nullptr},
        {1054, ImageButton, 0, nullptr}, {1055, ImageButton, 0, nullptr}, {1056, ImageButton, 0, nullptr},
        {1001, DropCombo, kSorted, nullptr}, {1002, DropList, 0, nullptr}, {1083, ImageButton, 0, nullptr},
        {1084, ImageButton, 0, nullptr}, {1085, ImageButton, 0, nullptr}
    }},
    {441, "Online input password", 242, 82, "MS Shell Dlg", 8, kPopupDialog | kCaptionDialog, {
        {1, DefPush, 0, "OK"}, {2, Push, 0, "Cancel"}, {732, Label, 0, "Password"}, {1000, Edit, kPassword, nullptr},
        {733, Label, 0, "Check Code"}, {1001, Edit, 0, nullptr}, {1009, Bitmap, 0, nullptr},
        {1010, Push, 0, "Change Code"}
    }},
    {132, "Rotate", 143, 114, "MS Sans Serif", 8, kPopupDialog | kCaptionDialog, {
        {1, DefPush, 0, "OK"}, {2, Push, 0, "Cancel"}, {1000, Edit, 0, nullptr}, {676, Label, 0, "Angle [degrees]"},
        {677, Label, 0, "Interpolation method"}, {1019, DropList, 0, nullptr}, {678, Label, 0, "Overflow method"},
        {1020, DropList, 0, nullptr}, {1002, Check, 0, "Keep original size"}
    }},
    {139, "Resample", 161, 127, "MS Sans Serif", 8, kPopupDialog | kCaptionDialog, {
        {1, DefPush, 0, "OK"}, {2, Push, 0, "Cancel"}, {1000, Edit, 0, nullptr}, {672, Label, 0, "Interpolation:"},
        {1019, DropList, 0, nullptr}, {673, Group, 0, nullptr}, {674, Group, 0, nullptr}, {1001, Edit, 0, nullptr},
        {1002, Edit, 0, nullptr}, {675, Label, 0, "x"}, {1003, Radio, kGroupStart, "Size factor"},
        {1004, Radio, 0, "Pixel Width x Height"}, {1008, Check, 0, "Maintain original aspect ratio"}
    }},
    {143, "Decrease Bpp", 139, 105, "MS Sans Serif", 8, kPopupDialog | kCaptionDialog, {
        {1, DefPush, 0, "OK"}, {2, Push, 0, "Cancel"}, {1003, Radio, kGroupStart, "1"}, {636, Group, 0, "Bpp"},
        {1004, Radio, 0, "4"}, {1005, Radio, 0, "8"}, {637, Group, 0, "Palette"},
        {1006, Radio, kGroupStart, "Standard"}, {1007, Radio, 0, "Optimized"}, {1002, Check, 0, " Error Diffusion"},
        {1008, Check, 0, " Limit max colors:"}, {1000, Edit, 0, nullptr}
    }},
    {144, "Increase Bpp", 132, 71, "MS Sans Serif", 8, kPopupDialog | kCaptionDialog, {
        {1, DefPush, 0, "OK"}, {2, Push, 0, "Cancel"}, {1003, Radio, kGroupStart, "4"}, {659, Group, 0, "Bpp"},
        {1004, Radio, 0, "8"}, {1005, Radio, 0, "24"}
    }},
    {148, "Threshold", 180, 129, "MS Sans Serif", 8, kPopupDialog | kCaptionDialog, {
        {1, DefPush, 0, "OK"}, {2, Push, 0, "Cancel"}, {1000, Edit, 0, nullptr},
        {681, Label, 0, "Level [0 ... 255]"}, {1002, Check, kMultiline, "Preserve colors less than the threshold"},
        {682, Label, 0, "Mean lightness level = "}, {1001, Edit, kReadOnly | kCentred, nullptr},
        {683, Label, 0, "Optimal threshold level = "}, {1003, Edit, kReadOnly | kCentred, nullptr},
        {684, Label, 0, "Optimal thresh. with mask = "}, {1004, Edit, kReadOnly | kCentred, nullptr}
    }},
    {158, "Palette", 271, 161, "MS Sans Serif", 8, kPopupDialog | kCaptionDialog, {
        {1, DefPush, 0, "OK"}, {2, Push, 0, "Cancel"}, {670, Etched, 0, nullptr}, {1006, Push, 0, "Load ..."},
        {1007, Push, 0, "Save ..."}, {671, Group, 0, "Load Options"}, {1003, Radio, kGroupStart, "Maintain indexes"},
        {1004, Radio, kMultiline, "Nearest color matching"}, {1005, Radio, kMultiline, "Error diffusion dithering"},
        {1008, Check, 0, "Edit alpha component"}, {1009, Label, 0, " I = 0, RGBA = (0,0,0,0)"}
    }},
    {173, "Expand Canvas", 278, 128, "MS Sans Serif", 8, kPopupDialog | kCaptionDialog, {
        {1, DefPush, 0, "OK"}, {2, Push, 0, "Cancel"}, {650, Group, 0, nullptr}, {651, Group, 0, nullptr},
        {1003, Radio, kGroupStart, "New dimension"}, {1004, Radio, 0, "Enlarge sides"}, {652, Label, 0, "Width"},
        {653, Label, 0, "Height"}, {654, Label, 0, "Left"}, {655, Label, 0, "Right"}, {656, Label, 0, "Top"},
        {657, Label, 0, "Bottom"}, {1002, Check, 0, "Center Horizontal"}, {1008, Check, 0, "Center Vertical"},
        {1036, Push, 0, "..."}, {658, Label, 0, "Background"}, {1009, Check, 0, "Use image background"},
        {1000, Edit, 0, nullptr}, {1001, Edit, 0, nullptr}, {1005, Edit, 0, nullptr}, {1006, Edit, 0, nullptr},
        {1007, Edit, 0, nullptr}, {1010, Edit, 0, nullptr}, {1011, Check, 0, "Keep Ratio"}
    }},
    {563, "Find Deposit", 283, 206, "MS Shell Dlg", 8, kPopupDialog | kCaptionDialog, {
        {1089, DefPush, 0, "Find All"}, {2, Push, 0, "Close"}, {736, Label, 0, "Find Deposit Name :"},
        {1081, Check, 0, "Case sensitive"}, {1082, Check, 0, "Whole word"}, {737, Label, 0, "Find Scope :"},
        {1084, DropList, 0, nullptr}, {738, Label, 0, "Deposit Type :"}, {1044, DropCombo, 0, nullptr},
        {1085, Push, 0, "Find Previous"}, {1086, Push, 0, "Find Next"}, {1087, Edit, 0, nullptr},
        {1088, Check, 0, "Use regex expression"},
        {1135, Check, 0, "Use DOS wildcard for deposit  path name, i.e. *.jpg"}
    }},
    {570, "Find Picture", 331, 332, "MS Shell Dlg", 8, kPopupDialog | kCaptionDialog, {
        {739, Label, 0, "Find :"}, {1087, Edit, 0, nullptr}, {1081, Check, 0, "Case sensitive"},
        {1082, Check, 0, "Whole word"}, {1088, Check, 0, "Use regex expression"}, {1085, Push, 0, "Find Previous"},
        {1086, Push, 0, "Find Next"}, {1089, DefPush, 0, "Find All"}, {2, Push, 0, "Close"},
        {1090, DatePicker, kDisabled, nullptr}, {1092, DatePicker, kDisabled, nullptr}, {740, Label, 0, "From"},
        {741, Label, 0, "To"}, {742, Group, 0, "Find Scope :"}, {743, Group, 0, "EXIF"},
        {1104, Check, 0, "Image Title"}, {1105, Check, 0, "Make"}, {1093, Check, 0, "Model"},
        {744, Group, 0, "IPTC"}, {1094, Check, 0, "Caption"}, {1106, Check, 0, "Writer"},
        {1095, Check, 0, "Headline"}, {1107, Check, 0, "Special Instr"}, {1108, Check, 0, "Keywords"},
        {1096, Check, 0, "Category"}, {1097, Check, 0, "Suppl cat"}, {1098, Check, 0, "Photographer"},
        {1010, Check, 0, "Ptgrpher title"}, {1099, Check, 0, "Object name"}, {1100, Check, 0, "City"},
        {1132, Check, 0, "Province/state"}, {1102, Check, 0, "Country/code"}, {1133, Check, 0, "Country name"},
        {745, Group, 0, "Time"}, {1134, Check, 0, "Use date time period"},
        {1135, Check, 0, "Use DOS wildcard for deposit  path name, i.e. *.jpg"}
    }},
    {571, "Find XMP", 331, 428, "MS Shell Dlg", 8, kPopupDialog | kCaptionDialog, {
        {746, Label, 0, "Find :"}, {1087, Edit, 0, nullptr}, {1081, Check, 0, "Case sensitive"},
        {1082, Check, 0, "Whole word"}, {1088, Check, 0, "Use regex expression"}, {1085, Push, 0, "Find Previous"},
        {1086, Push, 0, "Find Next"}, {1089, DefPush, 0, "Find All"}, {2, Push, 0, "Close"},
        {1090, DatePicker, kDisabled, nullptr}, {1092, DatePicker, kDisabled, nullptr}, {747, Label, 0, "From"},
        {748, Label, 0, "To"}, {749, Group, 0, "Find Scope :"}, {750, Group, 0, "Dublin-Core"},
        {1110, Check, 0, "Title"}, {1111, Check, 0, "Description"}, {1112, Check, 0, "Source"},
        {751, Group, 0, "Photoshop"}, {1100, Check, 0, "City"}, {1101, Check, 0, "Province/state"},
        {1103, Check, 0, "Country"}, {752, Group, 0, "Time"}, {1134, Check, 0, "Use date time period"},
        {1113, Check, 0, "Identifier"}, {1114, Check, 0, "Language"}, {1115, Check, 0, "Publisher"},
        {753, Group, 0, "IPTC for XMP-Core"}, {1116, Check, 0, "Location"}, {1095, Check, 0, "Headline"},
        {1117, Check, 0, "Event"}, {1118, Check, 0, "Author"}, {1119, Check, 0, "Copyright"},
        {1120, Check, 0, "Credit"}, {1121, Check, 0, "Source"}, {1122, Check, 0, "City"},
        {1123, Check, 0, "Country"}, {754, Group, 0, "XMP"}, {755, Group, 0, "XMP Management"},
        {1124, Check, 0, "UsageTerms"}, {1125, Check, 0, "Owner Name"}, {1126, Check, 0, "Web Statement"},
        {1127, Check, 0, "Document ID"}, {1128, Check, 0, "Instance ID"}, {1129, Check, 0, "Original Doc ID"},
        {1130, Check, 0, "Version ID"}, {1131, Check, 0, "Derived From"},
        {1135, Check, 0, "Use DOS wildcard for deposit  path name, i.e. *.jpg"}
    }},
};

// The values are those of the Windows headers, where these names are macros, so those headers must
// not be in scope here. WS_CAPTION covers two bits and has to be tested against its full mask.
constexpr uint32_t WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
                   WS_CAPTION = 0x00C00000, WS_SYSMENU = 0x00080000, WS_GROUP = 0x00020000, DS_SETFONT = 0x40,
                   DS_MODALFRAME = 0x80, DS_CENTER = 0x0800;

// Window class names are not case-sensitive, so "syslistview32" has to count as "SysListView32".
bool SameText(const std::string& a, const char* b)
{
    const std::string other(b);
    // The sizes are compared first because std::equal would otherwise read past the end of a
    // shorter second text. The casts keep bytes above 0x7F from reaching tolower as negative
    // values, which is undefined.
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The kind sets the result, and the modifiers after the switch can only take it back. A control
// therefore has to satisfy its class, its style type and each modifier together.
bool IsKind(const Control& c, Kind kind, unsigned mods)
{
    const uint32_t s = c.style;
    // The low four bits hold one number, not separate flags, so they are compared as a whole. A
    // style of 0x50000009 gives 9, a radio button, although bit 0 alone is set in 1 as well.
    auto button = [&](uint32_t type) { return c.classOrdinal == 0x80 && (s & 0xF) == type; };
    // An ordinal of 0 means that the template stores the class as text; without that test a
    // control with an ordinal would be compared by an empty name.
    auto named = [&](const char* name) { return c.classOrdinal == 0 && SameText(c.className, name); };
    bool ok = false;
    switch (kind) {
    case DefPush: ok = button(1); break;
    case Push: ok = button(0); break;
    case Check: ok = button(3); break;
    // The group style has to agree in both directions. A missing one would join two radio groups,
    // and an extra one would split a group.
    case Radio: ok = button(9) && ((s & WS_GROUP) != 0) == ((mods & kGroupStart) != 0); break;
    case Group: ok = button(7); break;
    case Edit: ok = c.classOrdinal == 0x81; break;
    // Values 0 to 2 of the low five bits are accepted as plain labels. The next three cases take
    // 3, 0xE and 0x12, so no control of this class can pass as two kinds.
    case Label: ok = c.classOrdinal == 0x82 && (s & 0x1F) <= 2; break;
    case Icon: ok = c.classOrdinal == 0x82 && (s & 0x1F) == 3; break;
    case Bitmap: ok = c.classOrdinal == 0x82 && (s & 0x1F) == 0xE; break;
    case Etched: ok = c.classOrdinal == 0x82 && (s & 0x1F) == 0x12; break;
    case ListBox: ok = c.classOrdinal == 0x83; break;
    // Both drop-down kinds have the same class ordinal; the low two bits separate them, 3 for
    // DropList and 2 for DropCombo.
    case DropList: ok = c.classOrdinal == 0x85 && (s & 3) == 3; break;
    case DropCombo: ok = c.classOrdinal == 0x85 && (s & 3) == 2; break;
    // Besides the name, the low two bits and 0x200 must be clear, so a list view with any of them
    // set does not match.
    case ListView: ok = named("SysListView32") && (s & 3) == 0 && !(s & 0x200); break;
    case TreeView: ok = named("SysTreeView32"); break;
    case Tab: ok = named("SysTabControl32"); break;
    case DatePicker: ok = named("SysDateTimePick32"); break;
    case Link: ok = named("MFCLink"); break;
    case ImageButton: ok = named("MFCButton"); break;
    }
    // The low style bits mean something different for each class, so a modifier makes sense only
    // with the kinds the table uses it for, such as kPassword with Edit or kSorted with DropCombo.
    if ((mods & kPassword) && !(s & 0x20)) ok = false;
    if ((mods & kReadOnly) && !(s & 0x800)) ok = false;
    // A two-bit number again, not a flag: only the value 1 passes, so 3 fails although its lowest
    // bit is set.
    if ((mods & kCentred) && (s & 3) != 1) ok = false;
    if ((mods & kMultiline) && !(s & 0x2000)) ok = false;
    if ((mods & kSorted) && !(s & 0x100)) ok = false;
    // Compared both ways, so a control that is disabled without being described as such does not
    // match.
    if (((mods & kDisabled) != 0) != ((s & WS_DISABLED) != 0)) ok = false;
    // Each described control must also be a visible child window. Both bits are needed: 0x50000000
    // passes, 0x40000000 does not.
    return ok && (s & (WS_CHILD | WS_VISIBLE)) == (WS_CHILD | WS_VISIBLE);
}

// The template's control for each expected one, in expected order; -1 where none matches.
std::vector<int> MatchControls(const Dialog& dialog, const ExpectedDialog& expected)
{
    // Gets one entry for each expected control, found or not, so the caller can use the same index
    // for both lists.
    std::vector<int> match;
    // Keeps one template control from standing in for two expected ones when id and kind repeat.
    std::vector<bool> used(dialog.controls.size(), false);
    for (const auto& want : expected.controls) {
        int found = -1;
        // Stops at the first free control that fits, so equal candidates are handed out in
        // template order.
        for (size_t i = 0; i < dialog.controls.size() && found < 0; ++i)
            if (!used[i] && dialog.controls[i].id == want.id && IsKind(dialog.controls[i], want.kind, want.mods))
                found = static_cast<int>(i);
        if (found >= 0) used[found] = true;
        match.push_back(found);
    }
    return match;
}

// The parameter is an index into kLibraries; the tests that compare the two libraries with each
// other are plain TESTs further down.
class DialogTemplateTest : public ::testing::TestWithParam<int> {
protected:
    const dlgtest::Library& Lib() const { return kLibraries[GetParam()]; }
    const CPeResourceReader& Reader() const { return dlgtest::OpenLibrary(Lib()); }
};

TEST_P(DialogTemplateTest, EveryTemplateHasItsControls)
{
    ASSERT_TRUE(Reader().IsOpen()) << Reader().GetError();
    const bool english = Lib().language == 1033;
    for (const auto& want : kDialogs) {
        SCOPED_TRACE("dialog " + std::to_string(want.id));
        const auto dialog = dlgtest::LoadDialog(Reader(), want.id, Lib().language);
        // Fatal, since everything below reads the dialog. The remaining dialogs of the table are
        // then not looked at in this run.
        ASSERT_TRUE(dialog) << "missing or damaged";
        // German may be wider where its texts need it.
        if (english) {
            EXPECT_EQ(dialog->cx, want.cx);
        } else {
            EXPECT_GE(dialog->cx, want.cx);
        }
        EXPECT_EQ(dialog->cy, want.cy);
        EXPECT_EQ(dialog->typeface, want.typeface);
        EXPECT_EQ(dialog->pointSize, want.pointSize);
        const uint32_t s = dialog->style;
        EXPECT_TRUE(s & DS_SETFONT);
        // Both sides are reduced to true or false first, because the style bit and the table's
        // flag have different values: WS_POPUP is 0x80000000 and kPopupDialog is 1.
        EXPECT_EQ((s & WS_POPUP) != 0, (want.flags & kPopupDialog) != 0);
        EXPECT_EQ((s & WS_CHILD) != 0, (want.flags & kChildDialog) != 0);
        // Both bits of WS_CAPTION must be set to count as a caption, so a dialog with only one of
        // them is taken to have none.
        EXPECT_EQ((s & WS_CAPTION) == WS_CAPTION, (want.flags & kCaptionDialog) != 0);
        EXPECT_EQ((s & WS_VISIBLE) != 0, (want.flags & kVisibleDialog) != 0);
        EXPECT_EQ((s & DS_CENTER) != 0, (want.flags & kCentredDialog) != 0);
        // Expected of every described dialog, the child pages included, so there is no flag for
        // it.
        EXPECT_TRUE(s & WS_SYSMENU);
        // The modal frame is asked of popup dialogs only; child pages are not tested for it.
        if (want.flags & kPopupDialog) {
            EXPECT_TRUE(s & DS_MODALFRAME);
        }
        if (want.caption) {
            if (english) {
                EXPECT_EQ(dialog->caption, want.caption);
            } else {
                EXPECT_FALSE(dialog->caption.empty());
            }
        }
        // MatchControls looks only for described controls, so this count is what reveals
        // additional ones. It is not fatal, so that the loop below can still name a missing
        // control.
        EXPECT_EQ(dialog->controls.size(), want.controls.size()) << "controls beyond those described";
        const auto match = MatchControls(*dialog, want);
        for (size_t i = 0; i < want.controls.size(); ++i) {
            const auto& w = want.controls[i];
            SCOPED_TRACE("control " + std::to_string(w.id));
            // Fatal, because -1 would otherwise be used as an index on the next line.
            ASSERT_GE(match[i], 0) << "no control of the described kind";
            const auto& c = dialog->controls[match[i]];
            // The second branch is reached with a text only for German, where the wording is free
            // and just has to exist.
            if (w.text && english) {
                EXPECT_EQ(c.title, w.text);
            } else if (w.text && *w.text) {
                EXPECT_FALSE(c.title.empty());
            }
        }
    }
}

// A radio group runs from its start to the next control with the group style; the classes count its buttons
// in template order, so each group must hold exactly its buttons in the described order.
TEST_P(DialogTemplateTest, RadioGroupsHoldTheirButtonsInOrder)
{
    ASSERT_TRUE(Reader().IsOpen()) << Reader().GetError();
    for (const auto& want : kDialogs) {
        const auto dialog = dlgtest::LoadDialog(Reader(), want.id, Lib().language);
        ASSERT_TRUE(dialog);
        // One inner list of button ids for each group. Comparing the nested lists checks the
        // borders of the groups, the order inside them and the order of the groups themselves.
        std::vector<std::vector<int32_t>> expected, actual;
        for (const auto& w : want.controls) {
            if (w.kind != Radio) continue;
            // Each start opens a new list. Dialog 350 gives {1006, 1007} and {1009, 1010}, because
            // 1009 is marked as a start.
            if (w.mods & kGroupStart) expected.emplace_back();
            // Guards the call to back() below: the first radio button of each dialog in the table
            // must be marked with kGroupStart.
            ASSERT_FALSE(expected.empty());
            expected.back().push_back(w.id);
        }
        // No group is open before the first control with the group style.
        bool inGroup = false;
        for (const auto& c : dialog->controls) {
            const bool radio = c.classOrdinal == 0x80 && (c.style & 0xF) == 9;
            // Any control with this style ends the current group, and only a radio button opens a
            // new one. A control without it changes nothing, so a label between two radio buttons
            // does not split them.
            if (c.style & WS_GROUP) {
                inGroup = radio;
                if (radio) actual.emplace_back();
            }
            if (radio) {
                // A radio button outside a group is reported and left out, since there may be no
                // list yet to add it to.
                EXPECT_TRUE(inGroup) << "dialog " << want.id << ": radio " << c.id << " outside a group";
                if (inGroup) actual.back().push_back(c.id);
            }
        }
        EXPECT_EQ(actual, expected) << "dialog " << want.id;
    }
}

// Edges in dialog units, the right and bottom ones lying just outside the area. Visible fills the
// members by position, so their order must not change.
struct Rect {
    int left, top, right, bottom;
    // Shared edges still count as inside, so a control may sit exactly on the margin.
    bool Contains(const Rect& o) const
    {
        return o.left >= left && o.top >= top && o.right <= right && o.bottom <= bottom;
    }
    // Strict comparisons, so neighbours that only touch are apart: a control from 10 to 20 and one
    // from 20 to 30 do not overlap.
    bool Overlaps(const Rect& o) const
    {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

// A combo box's template height is its open list; closed it takes one edit row.
Rect Visible(const Control& c)
{
    // With a stored height of 100 a combo box counts as 14 units high, while one of 12 keeps its
    // 12. Using the full height would report overlaps with the controls beneath the closed box.
    const int height = c.classOrdinal == 0x85 ? std::min(c.cy, 14) : c.cy;
    return {c.x, c.y, c.x + c.cx, c.y + height};
}

// The same class and type that IsKind requires for Group. Only such a box may have other controls
// on its area.
bool IsGroupBox(const Control& c) { return c.classOrdinal == 0x80 && (c.style & 0xF) == 7; }

// Every template of the library, the described ones and those only carried.
TEST_P(DialogTemplateTest, ControlsLieInsideTheMarginsAndApart)
{
    ASSERT_TRUE(Reader().IsOpen()) << Reader().GetError();
    // Taken from the library, not from kDialogs, so a newly added template is checked without an
    // entry in the table.
    const auto names = Reader().Names(kResourceDialog);
    // More templates than described are allowed here, but not fewer.
    EXPECT_GE(names.size(), kDialogs.size());
    constexpr int kMargin = 7;
    for (const auto& name : names) {
        const auto dialog = dlgtest::LoadDialog(Reader(), name.number, Lib().language);
        ASSERT_TRUE(dialog) << "dialog " << name.ToString();
        // The area that controls may use. For a dialog of 227 by 210 it runs from 7,7 to 220,203.
        const Rect inner{kMargin, kMargin, dialog->cx - kMargin, dialog->cy - kMargin};
        for (size_t i = 0; i < dialog->controls.size(); ++i) {
            const auto& a = dialog->controls[i];
            const Rect ra = Visible(a);
            // Positive sizes also keep the edges of each rectangle in order, which Contains and
            // Overlaps take for granted.
            EXPECT_GT(a.cx, 0);
            EXPECT_GT(a.cy, 0);
            EXPECT_TRUE(inner.Contains(ra)) << "dialog " << name.ToString() << ": control " << a.id << " at "
                                            << a.x << "," << a.y << " " << a.cx << "x" << a.cy
                                            << " crosses the margin";
            // Starts behind the current control, so each pair is looked at once and no control is
            // compared with itself.
            for (size_t j = i + 1; j < dialog->controls.size(); ++j) {
                const auto& b = dialog->controls[j];
                const Rect rb = Visible(b);
                if (!ra.Overlaps(rb)) continue;
                // Either control of the pair can be the box, because template order does not say
                // which comes first. The box must hold the other completely; a control that sticks
                // out over its frame still fails.
                const bool nested = (IsGroupBox(a) && ra.Contains(rb)) || (IsGroupBox(b) && rb.Contains(ra));
                EXPECT_TRUE(nested) << "dialog " << name.ToString() << ": controls " << a.id << " and " << b.id
                                    << " overlap";
            }
        }
    }
}

// Both libraries share one layout: the German templates differ from the English ones only in their texts
// and in the few places where a longer German text needs a wider control.
TEST(DialogTemplateLanguages, GermanTemplatesMatchTheEnglishOnes)
{
    const auto& english = dlgtest::OpenLibrary(kLibraries[0]);
    const auto& german = dlgtest::OpenLibrary(kLibraries[1]);
    ASSERT_TRUE(english.IsOpen() && german.IsOpen());
    const auto names = english.Names(kResourceDialog);
    // The names come from the English library. With equal counts, a number that exists only in the
    // German one shows up as an English template that fails to load there.
    ASSERT_EQ(german.Names(kResourceDialog).size(), names.size());
    // Counted over all dialogs together. The check at the end multiplies instead of dividing, so
    // nothing is rounded: more than 80 percent must be translated, and of 400 texts 321 pass but
    // 320 do not. With no texts at all it fails, too.
    int translated = 0, total = 0;
    for (const auto& name : names) {
        SCOPED_TRACE("dialog " + name.ToString());
        const auto en = dlgtest::LoadDialog(english, name.number, 1033);
        const auto de = dlgtest::LoadDialog(german, name.number, 1031);
        ASSERT_TRUE(en && de);
        // All 32 style bits must agree, including those the table of expected dialogs does not
        // describe.
        EXPECT_EQ(de->style, en->style);
        EXPECT_EQ(de->typeface, en->typeface);
        EXPECT_GE(de->cx, en->cx);
        // Fatal, because the controls are paired by index below. The two templates therefore need
        // the same controls in the same order.
        ASSERT_EQ(de->controls.size(), en->controls.size());
        for (size_t i = 0; i < en->controls.size(); ++i) {
            const auto& a = en->controls[i];
            const auto& b = de->controls[i];
            EXPECT_EQ(b.id, a.id);
            EXPECT_EQ(b.style, a.style) << "control " << a.id;
            EXPECT_EQ(b.classOrdinal, a.classOrdinal);
            EXPECT_EQ(b.className, a.className);
            // The vertical position and height must agree, while horizontal position and width are
            // left unchecked, since longer texts may widen a control or move its neighbour.
            EXPECT_EQ(b.y, a.y) << "control " << a.id;
            EXPECT_EQ(b.cy, a.cy) << "control " << a.id;
            // Texts without a letter, such as "24", "..." or the separator lines, have nothing to
            // translate and would distort the share.
            if (a.title.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") != std::string::npos) {
                ++total;
                // The comparison adds 1 for a text that differs and 0 for one that stayed the
                // same.
                translated += b.title != a.title;
            }
        }
    }
    // Names, units and formats ("OK", "JPEG", "4:2:2 (medium)") partly stay; nearly everything else is German.
    EXPECT_GT(translated * 10, total * 8) << translated << " of " << total << " texts translated";
}

// No text of the English library is in another script.
TEST(DialogTemplateLanguages, EnglishTextsAreEnglish)
{
    const auto& english = dlgtest::OpenLibrary(kLibraries[0]);
    ASSERT_TRUE(english.IsOpen());
    // Goes through all templates of the library, including those that kDialogs does not describe.
    for (const auto& name : english.Names(kResourceDialog)) {
        const auto dialog = dlgtest::LoadDialog(english, name.number, 1033);
        ASSERT_TRUE(dialog);
        for (const auto& c : dialog->controls) {
            const std::string& title = c.title;
            // Titles are UTF-8, where each character beyond ASCII consists of bytes with the high
            // bit set. Testing that bit finds foreign scripts without decoding, and also rejects
            // accented letters and typographic quotes.
            EXPECT_TRUE(std::all_of(title.begin(), title.end(), [](char ch) { return (ch & 0x80) == 0; }))
                << "dialog " << name.ToString() << " control " << c.id << ": " << c.title;
        }
    }
}

// Both indexes of kLibraries are run, and the library code in the test name shows which one
// failed.
INSTANTIATE_TEST_SUITE_P(Libraries, DialogTemplateTest, ::testing::Values(0, 1),
                         [](const auto& info) { return std::string(kLibraries[info.param].code); });

}  // namespace
