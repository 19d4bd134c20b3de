/*
 * Lists the toolbars, bitmaps, icons and cursors to be made, and ties each picture to the recipe
 * that draws it. Command numbers are the link: the button lists hold them, CommandArt turns each
 * into a recipe, and Bitmaps() lays the recipes side by side as cells. Toolbars() and Bitmaps()
 * use the same button lists, which keeps a button and its picture at the same position. The lists
 * are built on the first call and then returned by reference, so callers share one constant copy.
 * Nothing is drawn here.
 */
#include "tools/makepictures/Catalogue.h"

#include <map>

namespace {

// Which picture shows each command. "theme:" names a picture of the icon theme, "glyph:" a drawn one;
// "+badge:" adds a small sign in the bottom-right corner.
const std::map<int, std::string>& CommandArtTable() {
  // Keys are the bare command numbers, and the names at the line ends are only notes, so a
  // renumbered command needs its key changed here by hand. Several commands may share a recipe, as
  // 32976 and 57601 do, but a command has one recipe: a repeated key adds no second entry. Being
  // static, the table is built once, at the first lookup, and stays valid for the iterators
  // CommandArt takes from it.
  static const std::map<int, std::string> table = {
      // archive and files
      {32977, "theme:package-x-generic+badge:plus"},     // ID_ARCHIVE_NEW
      {32976, "theme:document-open"},                     // ID_ARCHIVE_OPEN
      {33139, "theme:package-x-generic+badge:cross"},    // ID_ARCHIVE_CLOSE
      {32967, "theme:document-properties"},               // ID_ARCHIVE_PROP
      {57600, "theme:document-new"},                      // ID_FILE_NEW
      {57601, "theme:document-open"},                     // ID_FILE_OPEN
      {57602, "theme:text-x-generic+badge:cross"},       // ID_FILE_CLOSE
      {57603, "theme:document-save"},                     // ID_FILE_SAVE
      {57604, "theme:document-save-as"},                  // ID_FILE_SAVE_AS
      {32983, "theme:document-save+badge:plus"},         // ID_FILE_SAVE_ALL
      {57607, "theme:document-print"},                    // ID_FILE_PRINT
      {57608, "theme:document-print+badge:play"},        // ID_FILE_PRINT_DIRECT
      {57609, "theme:document-print-preview"},            // ID_FILE_PRINT_PREVIEW
      {57606, "theme:document-print+badge:gear"},        // ID_FILE_PRINT_SETUP
      {57665, "theme:system-log-out"},                    // ID_APP_EXIT
      {33100, "theme:text-x-generic+badge:plus"},        // ID_ADD_FILE
      {33101, "theme:package-x-generic+badge:down"},     // ID_EXTRACT_DEPOSIT
      {33150, "theme:package-x-generic+badge:down"},     // ID_EXTRACT_TAG_ITEM
      {33152, "theme:package-x-generic+badge:down"},     // ID_EXTRACT_CATEGORY_ITEM
      {33149, "theme:image-x-generic+badge:find"},       // ID_EDIT_FINDPICTURE (also "Save Deposit")
      {32942, "theme:drive-harddisk+badge:find"},        // ID_CHECK_FRAG
      {32931, "theme:drive-harddisk+badge:refresh"},     // ID_DEFRAG
      {32943, "theme:drive-harddisk+badge:gear"},        // ID_ARCHIVE_SPACE
      {32986, "theme:system-lock-screen"},                // ID_CHANGE_PASSWORD
      {32940, "theme:preferences-system"},                // ID_OPTIONS
      {33111, "theme:package-x-generic+badge:star"},
      // browser panes
      {33102, "theme:folder-new"},                        // ID_NEW_FOLDER
      {33156, "theme:folder+badge:refresh"},             // ID_FOLDER_REFRESH
      {32992, "glyph:sort"},                              // ID_SORT_ICONS
      {33105, "glyph:sort"},                              // ID_SORT_MENU
      {33106, "glyph:viewtype"},                          // ID_VIEW_TYPE_IMAGE
      {33107, "glyph:viewtype"},                          // ID_VIEW_TYPE_MENU
      {32963, "theme:go-up"},                             // ID_UPPER_FOLDER
      {32796, "glyph:view_large+badge:plus"},            // ID_THUMB_ZOOM_IN
      {32797, "glyph:view_large+badge:minus"},           // ID_THUMB_ZOOM_OUT
      {32987, "theme:view-refresh"},                      // ID_VIEW_REFRESH
      {33140, "glyph:tag+badge:plus"},                   // ID_NEW_TAG
      {33157, "glyph:tag+badge:refresh"},                // ID_TAG_REFRESH
      {33151, "glyph:category+badge:plus"},              // ID_NEW_CATEGORY
      {33158, "glyph:category+badge:refresh"},           // ID_CATEGORY_REFRESH
      {33134, "glyph:expand_all"},                        // ID_PROPERTIES_EXPAND_ALL
      {33135, "glyph:sort"},                              // ID_PROPERTIES_SORT
      {32773, "glyph:view_large"},                        // large thumbnails
      {32775, "glyph:view_small"},                        // small icons
      {59410, "glyph:view_list"},                         // list
      {59411, "glyph:view_details"},                      // details
      {33000, "glyph:sort"},                              // sort by name
      {33001, "glyph:sort+badge:star"},                  // sort by type
      {33002, "glyph:sort+badge:plus"},                  // sort by size
      {33003, "glyph:sort+badge:refresh"},               // sort by time
      // edit
      {57632, "theme:user-trash"},                       // ID_EDIT_CLEAR
      {57633, "theme:edit-clear"},                        // ID_EDIT_CLEAR_ALL
      {57634, "theme:edit-copy"},                         // ID_EDIT_COPY
      {57635, "theme:edit-cut"},                          // ID_EDIT_CUT
      {57637, "theme:edit-paste"},                        // ID_EDIT_PASTE
      {57639, "theme:edit-paste+badge:star"},            // ID_EDIT_PASTE_SPECIAL
      {57642, "theme:edit-select-all"},                   // ID_EDIT_SELECT_ALL
      {57643, "theme:edit-undo"},                         // ID_EDIT_UNDO
      {57644, "theme:edit-redo"},                         // ID_EDIT_REDO
      {57636, "theme:edit-find"},                         // ID_EDIT_FIND
      {57641, "theme:edit-find-replace"},                 // ID_EDIT_REPLACE
      {33176, "theme:text-html+badge:find"},             // ID_EDIT_FINDXMP
      {57857, "theme:emblem-symbolic-link"},              // ID_OLE_EDIT_LINKS
      {57860, "theme:document-properties"},               // ID_OLE_EDIT_PROPERTIES
      {57888, "theme:x-office-drawing"},                  // ID_OLE_VERB_POPUP
      // picture view
      {32913, "theme:image-x-generic"},                   // ID_VIEW_NORMAL
      {32911, "glyph:fit"},                               // ID_VIEW_ZOOM_EXTENT
      {32809, "glyph:stretch"},                           // ID_STRETCH_MODE
      {32975, "theme:window-new"},                        // ID_OPEN_IN_NEW_WINDOW
      {33115, "glyph:maxframe"},                          // ID_VIEW_MAXFRAME
      {32811, "theme:view-fullscreen"},                   // ID_VIEW_FULLSCREEN
      {32803, "glyph:move"},                              // ID_VIEW_TOOLS_MOVE
      {32805, "theme:edit-find"},                         // ID_VIEW_TOOLS_ZOOM
      {32786, "theme:edit-find+badge:plus"},             // ID_VIEW_ZOOMIN
      {32787, "theme:edit-find+badge:minus"},            // ID_VIEW_ZOOMOUT
      {32910, "glyph:select+badge:find"},                // ID_VIEW_ZOOM_WINDOW
      {32788, "glyph:one_to_one"},                        // ID_VIEW_NORMALVIEWING11
      {32804, "glyph:select"},                            // ID_VIEW_TOOLS_SELECT
      {32807, "glyph:tracker"},                           // ID_VIEW_TOOLS_TRACKER
      {32822, "glyph:select+badge:cross"},               // ID_CXIMAGE_REMOVESELECTION
      {33253, "glyph:select+badge:cross"},               // "Unselect"
      {32802, "glyph:palette"},                           // ID_VIEW_PALETTE
      {33249, "glyph:smooth"},                            // "Smooth"
      {32810, "glyph:smooth"},
      {32926, "theme:go-previous"},                       // ID_PREV_DEPOSIT
      {32915, "theme:go-next"},                           // ID_NEXT_DEPOSIT
      {33029, "glyph:prev_frame"},               // ID_VIEW_PREVIOUSFRAME
      {33030, "glyph:next_frame"},                // ID_VIEW_NEXTFRAME
      {32812, "glyph:play"},              // ID_VIEW_PLAYANIMATION
      // image operations
      {32815, "glyph:rotate_left"},                       // ID_CXIMAGE_ROTATEL
      {32816, "glyph:rotate_right"},                      // ID_CXIMAGE_ROTATER
      {32817, "glyph:rotate"},                            // ID_CXIMAGE_ROTATE
      {32813, "glyph:mirror"},                            // ID_CXIMAGE_MIRROR
      {32814, "glyph:flip"},                              // ID_CXIMAGE_FLIP
      {32818, "glyph:resample"},                          // ID_CXIMAGE_RESAMPLE
      {32819, "glyph:canvas"},                            // ID_CXIMAGE_CANVASSIZE
      {32821, "glyph:crop"},                              // ID_CXIMAGE_CROP
      {32834, "glyph:negative"},                          // ID_CXIMAGE_NEGATIVE
      {32835, "glyph:grayscale"},                         // ID_CXIMAGE_GRAYSCALE
      {32837, "glyph:threshold"},                         // ID_CXIMAGE_THRESHOLD
      {32838, "glyph:adaptive_threshold"},                // ID_COLORS_ADAPTIVETHRESHOLD
      {32842, "theme:weather-clear"},                     // ID_CXIMAGE_LIGHTEN
      {32843, "theme:weather-clear-night"},               // ID_CXIMAGE_DARKEN
      {32844, "glyph:contrast+badge:plus"},              // ID_CXIMAGE_CONTRAST
      {32845, "glyph:contrast+badge:minus"},             // ID_CXIMAGE_LESSCONTRAST
      {32846, "glyph:saturation+badge:plus"},            // ID_COLORS_MORESATURATIONHSL
      {32847, "glyph:saturation_yuv+badge:plus"},        // ID_COLORS_MORESATURATIONYUV
      {32848, "glyph:desaturate+badge:minus"},           // ID_COLORS_LESSSATURATION
      {32849, "glyph:bpp+badge:minus"},                  // ID_CXIMAGE_DECREASEBPP
      {32850, "glyph:bpp+badge:plus"},                   // ID_CXIMAGE_INCREASEBPP
      {32851, "glyph:palette+badge:find"},               // ID_COLORS_COUNTCOLORS
      {32872, "glyph:noise"},                             // ID_CXIMAGE_ADDNOISE
      {32873, "glyph:median"},                            // ID_CXIMAGE_MEDIAN
      {32883, "glyph:redeye"},                            // ID_CXIMAGE_REDEYEREMOVE
      // windows and help
      {57650, "glyph:cascade"},                           // ID_WINDOW_CASCADE
      {57651, "glyph:tile_h"},                            // ID_WINDOW_TILE_HORZ
      {57652, "glyph:tile_v"},                            // ID_WINDOW_TILE_VERT
      {57649, "glyph:arrange"},                           // ID_WINDOW_ARRANGE
      {32902, "glyph:window+badge:cross"},               // ID_WINDOW_CLOSEALL
      {57664, "theme:dialog-information"},                // ID_APP_ABOUT
      {57666, "theme:help-browser"},                      // ID_HELP_INDEX
      {57669, "theme:help-browser+badge:find"},          // ID_CONTEXT_HELP
      {32937, "theme:system-software-update"},            // ID_CHECK_VERSION
      {57696, "theme:preferences-desktop-font"},          // ID_FORMAT_FONT
  };
  return table;
}

// Turns a button list into strip cells. A zero is a separator and takes no cell, so the cell index
// counts only real buttons: in kMainButtons, 57603 stands at position 8 of the list but is cell 7,
// which begins at pixel 112 of the strip. A command without a recipe still adds an empty cell.
// That keeps the later pictures in place, and RenderArt refuses the empty recipe with an error
// instead of letting the strip shift unnoticed.
std::vector<std::string> ArtOf(const std::vector<int>& commands) {
  std::vector<std::string> cells;
  for (int c : commands)
    if (c != 0) cells.push_back(CommandArt(c));
  return cells;
}

// Order matters in all these lists: a button's place, zeros aside, is the index of its picture in
// each strip built from the list. Insert a command in the middle and every later picture moves one
// cell to the right. This list gives five cells, so its strips are 80 pixels wide.
const std::vector<int> kFolderButtons{33102, 33100, 57632, 33156, 32992};
// Ten buttons make a strip 160 pixels wide. The trash picture of 57632 is cell 6 and starts at
// pixel 96.
const std::vector<int> kDepositButtons{33107, 33105, 32963, 33102, 33100, 33101, 57632, 32796, 32797, 32987};
// The deposit list without its folder and add commands, and with 33150 in place of 33101. Seven
// cells, 112 pixels; the shared commands sit at other indexes than in kDepositButtons, so the two
// strips are not interchangeable.
const std::vector<int> kTagItemButtons{33107, 33105, 33150, 57632, 32796, 32797, 32987};
// The four buttons follow the same pattern as kCategoryButtons: new, clear, refresh, sort. Only
// the first and third commands differ, and both strips are 64 pixels wide.
const std::vector<int> kTagButtons{33140, 57632, 33157, 32992};
const std::vector<int> kCategoryButtons{33151, 57632, 33158, 32992};
// Eight cells, 128 pixels. It holds both 33151, which adds a category, and 33152, whose picture is
// the package with a down arrow, so the cells after them lie one place further on than in
// kTagItemButtons.
const std::vector<int> kCategoryItemButtons{33107, 33105, 33151, 33152, 57632, 32796, 32797, 32987};
// Two cells in the 4-bit strip. The 24-bit strip adds two more pictures behind them, so these two
// have to stay first and in this order.
const std::vector<int> kPropertiesButtons{33134, 33135};
// These two also head the longer 24-bit strip 182. A command added here would push that strip's
// further 23 pictures along by one cell.
const std::vector<int> kMenuImageButtons{32992, 33106};
// The zeros are separators, kept in the toolbar's list but left out of its strip. 47 entries with
// 7 zeros leave 40 cells, a strip of 640 pixels. Command 57664 appears twice and gets a cell each
// time, since cells are made per button and not per distinct command.
const std::vector<int> kMainButtons{32977, 32976, 33100, 32942, 32931, 32943, 33111, 0,     57603, 32983, 57607, 57664,
                                    57669, 0,     57635, 57634, 57637, 57643, 57644, 0,     32913, 32911, 32809, 32975,
                                    33115, 32811, 0,     32813, 32814, 32805, 32786, 32787, 32803, 0,     32926, 32915,
                                    33029, 33030, 32812, 0,     32910, 32788, 32815, 32816, 32817, 0,     57664};
// Holds the same 40 buttons as kMainButtons in another order. The first 23 cells agree; from there
// on the groups are arranged differently, so cell 23 is 32803 here and 32813 there. A strip
// therefore fits only the toolbar made from its own list, and a command added to one list usually
// belongs in the other as well.
const std::vector<int> kMain256Buttons{32977, 32976, 33100, 32942, 32931, 32943, 33111, 0,     57603, 32983, 57607, 57664,
                                       57669, 0,     57635, 57634, 57637, 57643, 57644, 0,     32913, 32911, 32809, 32975,
                                       33115, 32811, 0,     32803, 32805, 32786, 32787, 32910, 32788, 0,     32815, 32816,
                                       32817, 32813, 32814, 0,     32926, 32915, 33029, 33030, 32812, 0,     57664};
// Used for both toolbar 149 and toolbar 347, so one edit changes both along with their strips.
// Four zeros leave 24 cells, 384 pixels.
const std::vector<int> kPictureButtons{32804, 32807, 32822, 32802, 0,     32819, 32851, 0,     32842, 32843,
                                       32844, 32845, 32846, 32847, 32848, 0,     32837, 32838, 32883, 32872,
                                       32873, 0,     32835, 32834, 32849, 32850, 32821, 32818};
// The strip for this list is 16 pixels high, where the other 4-bit strips are 15, and its entry in
// Toolbars() gives the same height. The two figures have to be changed together.
const std::vector<int> kMiscButtons{57664, 57607, 57666, 57696, 32811};

// Ribbon strips list their images by index; indexes the ribbon leaves unused show related commands.
std::vector<std::string> Commands(const std::vector<int>& commands) { return ArtOf(commands); }

}  // namespace

// Returns an empty string for a command that is not in the table. RenderArt treats an empty recipe
// as an error, so a forgotten table entry stops that picture from being drawn and does not pass as
// a blank one.
std::string CommandArt(int command) {
  auto it = CommandArtTable().find(command);
  return it == CommandArtTable().end() ? std::string() : it->second;
}

// Each entry gives the resource id, its symbol, the width and height of a button picture, and the
// button list with its zeros kept. Every id here returns in Bitmaps() as a strip made from the
// same list at the same height, so a new toolbar needs an entry in both. Call this, and Bitmaps(),
// only once static initialisation is over: the button lists are namespace-scope vectors and may
// not be filled before then.
const std::vector<ToolbarSpec>& Toolbars() {
  // The lists are copied into the entries at the first call, and the reference returned stays
  // valid until the program ends.
  static const std::vector<ToolbarSpec> list = {
      {128, "IDR_MAINFRAME", 16, 15, kMainButtons},
      {149, "IDR_PICTURE_TOOLBAR", 16, 15, kPictureButtons},
      {169, "IDR_FOLDER_TOOLBAR", 16, 15, kFolderButtons},
      {171, "IDR_DEPOSIT_TOOLBAR", 16, 15, kDepositButtons},
      {181, "IDR_MENU_IMAGES", 16, 15, kMenuImageButtons},
      {184, "IDR_PROPERTIES_TOOLBAR", 16, 15, kPropertiesButtons},
      {347, "IDR_PICTURE_TOOLBAR_256", 16, 15, kPictureButtons},
      {348, "IDR_MAINFRAME_256", 16, 15, kMain256Buttons},
      {378, "IDR_MISC_IMAGES", 16, 16, kMiscButtons},
      {379, "IDR_TAG_ITEM_TOOLBAR", 16, 15, kTagItemButtons},
      {380, "IDR_TAG_TOOLBAR", 16, 15, kTagButtons},
      {381, "IDR_CATEGORY_TOOLBAR", 16, 15, kCategoryButtons},
      {382, "IDR_CATEGORY_ITEM_TOOLBAR", 16, 15, kCategoryItemButtons},
  };
  return list;
}

// The small helpers below fill in what each family of bitmaps has in common, so an entry states
// only what differs. They also work out the width from the number of cells, which keeps the two
// from drifting apart when a command is added. Widths are pixels; the figure after the backdrop is
// the width of one cell.
const std::vector<BitmapSpec>& Bitmaps() {
  using B = Backdrop;
  // A row of cells 16 pixels wide on the mask-colour backdrop. The folder list's five commands
  // give 5 * 16 = 80 pixels. At height 15 the cells are not square, which is the case FitCell
  // handles by dropping an empty row; at height 16 the art fits as it is.
  auto strip = [](int id, std::string symbol, int bits, int height, std::vector<std::string> cells) {
    // The count is taken before the cells are moved into the result, because a moved-from vector
    // no longer holds a dependable size.
    int w = static_cast<int>(cells.size()) * 16;
    return BitmapSpec{id, std::move(symbol), w, height, bits, B::kMaskColour, 16, std::move(cells)};
  };
  // Square cells, always 32-bit with alpha, where the cell size is both the height and the step
  // from one picture to the next. Fourteen commands at 16 give 224 x 16 for IDB_FILESMALL; nine at
  // 32 give 288 x 32 for IDB_FILELARGE.
  auto ribbon = [](int id, std::string symbol, int cell, std::vector<std::string> cells) {
    int w = static_cast<int>(cells.size()) * cell;
    return BitmapSpec{id, std::move(symbol), w, cell, 32, B::kAlpha, cell, std::move(cells)};
  };
  // One recipe covering the whole bitmap: the width is passed again as the cell width, so there is
  // just one cell whatever the shape. A 320 x 240 thumbnail is one cell 320 wide.
  auto single = [](int id, std::string symbol, int w, int h, int bits, Backdrop b, std::string art) {
    return BitmapSpec{id, std::move(symbol), w, h, bits, b, w, {std::move(art)}};
  };
  // Two 16 x 16 cells side by side, which is why the size is fixed at 32 x 16. The normal picture
  // has index 0 and the current one index 1; swapping the arguments would show the open folder on
  // nodes that are not selected.
  auto tree = [](int id, std::string symbol, int bits, std::string normal, std::string current) {
    return BitmapSpec{id, std::move(symbol), 32, 16, bits, B::kMagenta, 16, {std::move(normal), std::move(current)}};
  };
  // Appends b behind a. The first list is taken by value, so the caller's cells are not touched,
  // and its indexes stay the same in the longer strip: with two menu images in front, command
  // 32773 becomes cell 2.
  auto plus = [](std::vector<std::string> a, std::vector<std::string> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Built once, on the first call, when CommandArt is looked up for every cell. Depth and backdrop
  // go together: each 32-bit entry uses the alpha backdrop, and no entry of lower depth does. The
  // 4-bit and 24-bit strips of a pane share one button list, so they differ in depth and sometimes
  // in height but agree on order. Where a ribbon group has a small and a large strip, the indexes
  // need not match: 57636 is cell 5 of IDB_HOMESMALL and cell 3 of IDB_HOMELARGE. A command may
  // fill several cells, as the four behind IDB_HELP's nine do.
  static const std::vector<BitmapSpec> list = {
      // toolbar strips: the layout's own 4-bit strip and the 24-bit strip used with high-colour icons
      strip(128, "IDR_MAINFRAME", 4, 15, ArtOf(kMainButtons)),
      strip(348, "IDR_MAINFRAME_256", 24, 15, ArtOf(kMain256Buttons)),
      strip(149, "IDR_PICTURE_TOOLBAR", 4, 15, ArtOf(kPictureButtons)),
      strip(347, "IDR_PICTURE_TOOLBAR_256", 24, 15, ArtOf(kPictureButtons)),
      strip(378, "IDR_MISC_IMAGES", 4, 16, ArtOf(kMiscButtons)),
      strip(169, "IDR_FOLDER_TOOLBAR", 4, 15, ArtOf(kFolderButtons)),
      strip(170, "IDB_FOLDER_TOOLBAR_HC", 24, 16, ArtOf(kFolderButtons)),
      strip(171, "IDR_DEPOSIT_TOOLBAR", 4, 15, ArtOf(kDepositButtons)),
      strip(172, "IDB_DEPOSIT_TOOLBAR_HC", 24, 16, ArtOf(kDepositButtons)),
      strip(379, "IDR_TAG_ITEM_TOOLBAR", 4, 15, ArtOf(kTagItemButtons)),
      strip(597, "IDB_TAG_ITEM_TOOLBAR_HC", 24, 16, ArtOf(kTagItemButtons)),
      strip(380, "IDR_TAG_TOOLBAR", 4, 15, ArtOf(kTagButtons)),
      strip(598, "IDB_TAG_TOOLBAR_HC", 24, 16, ArtOf(kTagButtons)),
      strip(381, "IDR_CATEGORY_TOOLBAR", 4, 15, ArtOf(kCategoryButtons)),
      strip(602, "IDB_CATEGORY_TOOLBAR_HC", 24, 16, ArtOf(kCategoryButtons)),
      strip(382, "IDR_CATEGORY_ITEM_TOOLBAR", 4, 15, ArtOf(kCategoryItemButtons)),
      strip(606, "IDB_CATEGORY_ITEM_TOOLBAR_HC", 24, 16, ArtOf(kCategoryItemButtons)),
      strip(184, "IDR_PROPERTIES_TOOLBAR", 4, 15, ArtOf(kPropertiesButtons)),
      strip(185, "IDB_PROPERTIES_TOOLBAR_HC", 24, 16,
            plus(ArtOf(kPropertiesButtons), {"theme:document-properties", "glyph:view_details"})),
      strip(181, "IDR_MENU_IMAGES", 4, 15, ArtOf(kMenuImageButtons)),
      // the image collection of the menu buttons holds further view and sort pictures after its two
      strip(182, "IDB_MENU_IMAGES_HC", 24, 16,
            plus(ArtOf(kMenuImageButtons),
                 Commands({32773, 32775, 59410, 59411, 33000, 33002, 33001, 33003, 32796, 32797, 32987, 32963, 33102,
                           33100, 33101, 57632, 57635, 57634, 57637, 33156, 33157, 33158, 33140}))),
      // ribbon strips
      ribbon(571, "IDB_MAIN", 26, {"app"}),
      ribbon(554, "IDB_FILESMALL", 16,
             Commands({32977, 32976, 57603, 57604, 57607, 57608, 57609, 57606, 33139, 32967, 57665, 57602, 32983, 57601})),
      ribbon(555, "IDB_FILELARGE", 32, Commands({32977, 32976, 57603, 57604, 57607, 57608, 57609, 57606, 33139})),
      ribbon(577, "IDB_HOMESMALL", 16,
             Commands({57637, 57635, 57634, 57642, 57639, 57636, 57607, 32967, 57643, 57632, 32977, 32976, 33100, 33101,
                       33139, 32942, 32986, 32931, 57643, 57644, 32913, 32911, 32809, 32975, 33115, 32811, 32803, 32805,
                       32786, 32787, 32910, 32788, 32815, 32816, 32817, 32813, 32814, 32926, 32915, 33029, 33030, 32812,
                       32940, 57603})),
      ribbon(573, "IDB_HOMELARGE", 32, Commands({57637, 57635, 57634, 57636})),
      ribbon(581, "IDB_EDITSMALL", 16,
             Commands({57637, 57643, 57635, 57634, 57644, 57639, 57632, 57642, 57636, 57633, 57641, 57857, 57860, 57888,
                       33149, 33176})),
      ribbon(580, "IDB_EDITLARGE", 32, Commands({57637, 57635, 57634, 57636})),
      ribbon(590, "IDB_VIEWSMALL", 16,
             Commands({32913, 32911, 32809, 32975, 33115, 32811, 32803, 32805, 32786, 32787, 32910, 32788, 32802, 33249,
                       32926, 32915, 33029, 33030, 32812, 32804, 32807, 33253})),
      ribbon(585, "IDB_TOOLSMALL", 16,
             Commands({33100, 33101, 32942, 32931, 32943, 32986, 32940, 32815, 32816, 32817, 32813, 32814, 32818, 32819,
                       32821})),
      ribbon(586, "IDB_TOOLLARGE", 32, Commands({32940})),
      ribbon(591, "IDB_PICTURESMALL", 16,
             Commands({32815, 32816, 32813, 32814, 32821, 32851, 32842, 32843, 32844, 32845, 32846, 32847, 32848, 32837,
                       32838, 32883, 32872, 32873, 32835, 32834, 32849, 32850, 32818, 32819})),
      ribbon(592, "IDB_WINDOWSMALL", 16, Commands({57650, 57651, 57652, 57649, 32902, 32975})),
      ribbon(588, "IDB_HELP", 16, Commands({57664, 57666, 32937, 57669, 57666, 57664, 32937, 57669, 57666})),
      // the quick-access pictures of New File and Open File, which no ribbon element carries
      ribbon(625, "IDB_QUICK_ACCESS_FILE", 16, Commands({57600, 57601})),
      // the deposit dialog's nine buttons
      single(393, "IDB_UPFOLDER", 16, 16, 24, B::kMaskColour, CommandArt(32963)),
      single(394, "IDB_NEWFOLDER", 16, 16, 24, B::kMaskColour, CommandArt(33102)),
      single(395, "IDB_VIEW_LARGEICON", 16, 16, 24, B::kMaskColour, CommandArt(32773)),
      single(396, "IDB_VIEW_SMALLICON", 16, 16, 24, B::kMaskColour, CommandArt(32775)),
      single(397, "IDB_VIEW_LIST", 16, 16, 24, B::kMaskColour, CommandArt(59410)),
      single(398, "IDB_VIEW_DETAILS", 16, 16, 24, B::kMaskColour, CommandArt(59411)),
      single(593, "IDB_VIEW_ZOOMIN", 16, 16, 24, B::kMaskColour, CommandArt(32796)),
      single(595, "IDB_VIEW_ZOOMOUT", 16, 16, 24, B::kMaskColour, CommandArt(32797)),
      single(596, "IDB_VIEW_SORT", 16, 16, 24, B::kMaskColour, "glyph:sort"),
      // tree image lists: normal node, current node
      tree(176, "IDB_FOLDER_TREE", 4, "theme:folder", "theme:folder-open"),
      tree(178, "IDB_FOLDER_TREE_HC", 24, "theme:folder", "theme:folder-open"),
      tree(600, "IDB_TAG_TREE", 4, "glyph:tag", "glyph:tag_open"),
      tree(599, "IDB_TAG_TREE_HC", 24, "glyph:tag", "glyph:tag_open"),
      tree(604, "IDB_CATEGORY_TREE", 4, "glyph:category", "glyph:category_open"),
      tree(605, "IDB_CATEGORY_TREE_HC", 24, "glyph:category", "glyph:category_open"),
      // main frame members
      single(522, "IDB_MAINFRAME_IMAGE1", 16, 16, 8, B::kWhite, "theme:package-x-generic"),
      single(523, "IDB_MAINFRAME_IMAGE2", 16, 16, 8, B::kWhite, "theme:folder"),
      single(524, "IDB_MAINFRAME_IMAGE3", 16, 16, 8, B::kWhite, "theme:image-x-generic"),
      // list defaults, kind thumbnails and item icons
      single(424, "IDB_DEFAULT_THUMBNAIL", 320, 240, 8, B::kCanvas, "thumb:document"),
      single(425, "IDB_DEFAULT_SMALL_IMAGE", 16, 16, 8, B::kWhite, "theme:text-x-generic"),
      single(505, "IDB_FOLDER_THUMBNAIL", 320, 240, 8, B::kCanvas, "thumb:folder"),
      single(546, "IDB_TAG_FOLDER_THUMBNAIL", 320, 240, 8, B::kCanvas, "thumb:tag_folder"),
      single(548, "IDB_TAG_THUMBNAIL", 320, 240, 8, B::kCanvas, "thumb:tag"),
      single(576, "IDB_VIDEO_OVERLAY", 320, 240, 32, B::kAlpha, "thumb:video_overlay"),
      single(603, "IDB_PLACEHOLDER_THUMBNAIL", 320, 240, 32, B::kAlpha, "thumb:category"),
      single(547, "IDB_TAG_FOLDER_ICON", 16, 16, 8, B::kWhite, "theme:folder+badge:tag"),
      single(549, "IDB_TAG_ICON", 16, 16, 8, B::kWhite, "glyph:tag"),
      single(550, "IDB_SUBCATEGORY_ICON", 16, 16, 32, B::kAlpha, "glyph:category"),
      single(551, "IDB_SUBTAG_ICON", 16, 16, 32, B::kAlpha, "glyph:tag"),
      single(557, "IDB_MISSING_ITEM_ICON", 16, 16, 32, B::kAlpha, "glyph:missing"),
      // carried for completeness; the program loads none of these
      single(315, "IDB_SPARE_315", 16, 16, 24, B::kMaskColour, "theme:edit-find"),
      single(358, "IDB_SPARE_358", 16, 16, 24, B::kMaskColour, "theme:folder"),
      single(360, "IDB_SPARE_360", 16, 16, 24, B::kMaskColour, "theme:go-up"),
      single(361, "IDB_SPARE_361", 16, 16, 24, B::kMaskColour, "theme:folder-new"),
      single(362, "IDB_SPARE_362", 16, 16, 24, B::kMaskColour, "glyph:view_large"),
      single(364, "IDB_SPARE_364", 16, 16, 24, B::kMaskColour, "glyph:view_small"),
      single(365, "IDB_SPARE_365", 16, 16, 24, B::kMaskColour, "glyph:view_list"),
      single(366, "IDB_SPARE_366", 16, 16, 24, B::kMaskColour, "glyph:view_details"),
      single(367, "IDB_SPARE_367", 16, 16, 24, B::kMaskColour, "glyph:sort"),
      single(368, "IDB_SPARE_368", 16, 16, 24, B::kMaskColour, "theme:edit-find+badge:plus"),
      single(369, "IDB_SPARE_369", 16, 16, 24, B::kMaskColour, "theme:edit-find+badge:minus"),
      single(370, "IDB_SPARE_370", 16, 16, 24, B::kMaskColour, "glyph:tag"),
      single(371, "IDB_SPARE_371", 16, 16, 24, B::kMaskColour, "glyph:category"),
      single(373, "IDB_SPARE_373", 16, 16, 24, B::kMaskColour, "theme:text-x-generic"),
      single(374, "IDB_SPARE_374", 16, 16, 24, B::kMaskColour, "theme:package-x-generic"),
      single(587, "IDB_SPARE_587", 32, 32, 32, B::kAlpha, "theme:preferences-system"),
      single(601, "IDB_SPARE_601", 32, 16, 24, B::kMagenta, "glyph:tag"),
      single(622, "IDB_SPARE_622", 16, 16, 24, B::kMaskColour, "theme:dialog-information"),
  };
  return list;
}

// Each entry names one recipe and the images the icon holds, as pairs of side in pixels and bits
// per pixel. The recipe is the same for all sizes, so art that reads well at 32 pixels also has to
// work at 16. Ids are separate from those of the toolbars and bitmaps: 378 is a toolbar, a strip
// and an icon. The four local vectors are shorthand for image sets that recur; a change to one
// reaches every icon that uses it.
const std::vector<IconSpec>& Icons() {
  const std::vector<IconImage> pane{{32, 4}, {16, 4}};
  // The larger image stays at 4 bits and only the 16-pixel one goes up to 8.
  const std::vector<IconImage> paneHc{{32, 4}, {16, 8}};
  const std::vector<IconImage> small8{{16, 8}};
  // Two sizes at two depths, the 4-bit pair first and the 8-bit pair after it.
  const std::vector<IconImage> doc{{32, 4}, {16, 4}, {32, 8}, {16, 8}};
  // The vectors above are copied in on the first call only. The application icon writes out its
  // own set, four sizes at each of 4, 8 and 32 bits, twelve images in all. IDI_DEPOSIT_PANE_HC
  // does so as well, because it carries a 4-bit 16-pixel image beside the 8-bit one and so matches
  // none of the shared sets.
  static const std::vector<IconSpec> list = {
      {128, "IDR_MAINFRAME", "app",
       {{48, 4}, {32, 4}, {24, 4}, {16, 4}, {48, 8}, {32, 8}, {24, 8}, {16, 8}, {48, 32}, {32, 32}, {24, 32}, {16, 32}}},
      {129, "IDR_DOCUMENT_TYPE", "theme:image-x-generic", doc},
      {130, "IDI_RICH_TEXT_TYPE", "theme:x-office-document", doc},
      {152, "IDI_INFORMATION", "theme:dialog-information", small8},
      {153, "IDI_WARNING", "theme:dialog-warning", small8},
      {154, "IDI_BUTTON_CANCEL", "theme:process-stop", small8},
      {155, "IDI_BUTTON_OK", "glyph:check", small8},
      {156, "IDI_BUTTON_LOAD_SAVE", "theme:document-open", small8},
      {157, "IDI_ERROR", "theme:dialog-error", small8},
      {161, "IDI_FOLDER_PANE", "theme:folder", pane},
      {162, "IDI_FOLDER_PANE_HC", "theme:folder", paneHc},
      {165, "IDI_PICTURE", "theme:image-x-generic", pane},
      {167, "IDI_PROPERTIES_PANE", "theme:document-properties", pane},
      {168, "IDI_PROPERTIES_PANE_HC", "theme:document-properties", paneHc},
      {333, "IDI_DEPOSIT_PANE", "theme:package-x-generic", pane},
      {334, "IDI_DEPOSIT_PANE_HC", "theme:package-x-generic", {{32, 4}, {16, 4}, {16, 8}}},
      {376, "IDI_FOLDER_OPEN", "theme:folder-open", pane},
      {377, "IDI_ARCHIVE", "theme:drive-harddisk", pane},
      {378, "IDI_TAG_PANE_HC", "glyph:tag", paneHc},
      {379, "IDI_TAG_PANE", "glyph:tag", pane},
      {380, "IDI_TAG_ITEM_PANE_HC", "theme:text-x-generic+badge:tag", paneHc},
      {381, "IDI_TAG_ITEM_PANE", "theme:text-x-generic+badge:tag", pane},
      {552, "IDI_CATEGORY_PANE", "glyph:category", pane},
      {553, "IDI_CATEGORY_ITEM_PANE_HC", "theme:text-x-generic+badge:category", paneHc},
      {554, "IDI_CATEGORY_ITEM_PANE", "theme:text-x-generic+badge:category", pane},
      {556, "IDI_CATEGORY_PANE_HC", "glyph:category", paneHc},
      {561, "IDI_OUTPUT_PANE", "theme:utilities-terminal", pane},
      {562, "IDI_OUTPUT_PANE_HC", "theme:utilities-terminal", paneHc},
  };
  return list;
}

// The third field is a plain picture name and not a recipe: RenderArt would reject "move" as an
// unknown layer. The last two numbers are the hot spot, 16 across and 9 down. Moving it for one
// cursor means its picture has to move by the same amount, or the point that acts will no longer
// lie under the drawn tip or centre.
const std::vector<CursorSpec>& Cursors() {
  // All four share one hot spot; the pictures are drawn around it.
  static const std::vector<CursorSpec> list = {
      {430, "IDC_MOVE_TOOL", "move", 16, 9},
      {431, "IDC_ZOOM_TOOL", "zoom", 16, 9},
      {432, "IDC_CROSS_TOOL", "cross", 16, 9},
      {433, "IDC_PICK_TOOL", "pick", 16, 9},
  };
  return list;
}
