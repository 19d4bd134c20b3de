// Geometry of every dialog in dialog units, shared by all language libraries so that their layouts cannot
// drift apart. A language whose texts need more room defines COFRIX_LAYOUT_<code> before including this
// file; only the few controls that must grow have a second set of numbers. Each rectangle is x, y, width,
// height; a combo box's height is that of its open list. Margins are 7, buttons 50 x 14.
//
// The style and class constants of the templates live here as well: the resource compiler runs without
// the platform's headers.
#pragma once

// ---- Window and dialog styles --------------------------------------------------------------------------
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
// Two bits, one of them WS_BORDER (0x00C00000 contains 0x00800000), so a captioned dialog has its
// border without naming WS_BORDER as well.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// Tells Windows that the template carries a font size and name after its title. Dialog units are
// measured by that font, so the rectangles below scale with it.
#define DS_SETFONT 0x0040L
#define DS_MODALFRAME 0x0080L
// Takes effect together with DS_SETFONT: 0x0040 | 0x0008 is 0x0048, the pair Windows calls
// DS_SHELLFONT.
#define DS_FIXEDSYS 0x0008L
#define DS_CENTER 0x0800L

// ---- Control styles ------------------------------------------------------------------------------------
#define BS_PUSHBUTTON 0x0000L
// The button kinds are numbers in the low four bits and not flags, so a control takes one of them.
// Combining two gives a third kind or hides one: 0x0001 | 0x0003 is 0x0003, a plain check box.
#define BS_DEFPUSHBUTTON 0x0001L
#define BS_AUTOCHECKBOX 0x0003L
#define BS_GROUPBOX 0x0007L
#define BS_AUTORADIOBUTTON 0x0009L
// This one is a true flag and is added to a kind: 0x2000 | 0x0003 is a check box whose text may
// wrap.
#define BS_MULTILINE 0x2000L
#define ES_CENTER 0x0001L
#define ES_PASSWORD 0x0020L
// The low 16 bits are read by the control's own class. 0x0080 means automatic scrolling in an edit
// field, SS_NOPREFIX in a static text and DS_MODALFRAME in a dialog, so a style must stay with its
// class.
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L
#define SS_LEFT 0x0000L
// The static kinds are numbers too, held in the low five bits; SS_NOPREFIX and SS_SUNKEN lie above
// them and can be added.
#define SS_ICON 0x0003L
#define SS_BITMAP 0x000EL
#define SS_ETCHEDFRAME 0x0012L
// Shows an ampersand as it is. Without it, a static text containing a file name such as "A&B"
// would lose the sign and underline the B.
#define SS_NOPREFIX 0x0080L
#define SS_SUNKEN 0x1000L
#define LBS_NOTIFY 0x0001L
// Keeps the list box at the height given here; otherwise Windows shrinks it to a whole number of
// lines and its lower edge no longer meets its neighbours.
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_EXTENDEDSEL 0x0800L
#define CBS_DROPDOWN 0x0002L
// Contains the bit of CBS_DROPDOWN, yet it is a kind of its own: the text can be chosen from the
// list but not typed. Testing for 0x0002 alone would match both kinds.
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L
#define LVS_ICON 0x0000L
#define LVS_SHOWSELALWAYS 0x0008L
#define LVS_ALIGNLEFT 0x0800L
#define TVS_HASBUTTONS 0x0001L
#define TVS_HASLINES 0x0002L
#define TVS_LINESATROOT 0x0004L
#define TVS_EDITLABELS 0x0008L
#define TVS_SHOWSELALWAYS 0x0020L
#define DTS_SHORTDATEFORMAT 0x0000L

// ---- Control classes -----------------------------------------------------------------------------------
// The predefined classes go in as their ordinals. The resource compiler writes class names in capitals
// ("SYSLISTVIEW32"); window class names compare without regard to case.
#define CLASS_BUTTON 0x0080
#define CLASS_EDIT 0x0081
#define CLASS_STATIC 0x0082
#define CLASS_LISTBOX 0x0083
#define CLASS_COMBOBOX 0x0085
// The common controls have no ordinals and are found by name. Their classes must be registered
// before the dialog is created, or its creation fails.
#define CLASS_LISTVIEW "SysListView32"
#define CLASS_TREEVIEW "SysTreeView32"
#define CLASS_TABCONTROL "SysTabControl32"
#define CLASS_DATETIMEPICKER "SysDateTimePick32"
// MFC registers this class and the next, not Windows, so a template that uses them needs that
// library's registration first.
#define CLASS_MFCLINK "MFCLink"
#define CLASS_MFCBUTTON "MFCButton"

// ---- Dialog initialisation data ------------------------------------------------------------------------
// Records of: control number (16 bits), message (16 bits), data length (32 bits), data; closed by a zero
// control number. Texts are 8-bit, Windows-1252. A combo item is zero-terminated and its length counts the
// zero; the tagged properties of a class-library control have no terminator.
#define RT_DLGINIT 240
// This is the 16-bit message number, WM_USER + 3, which the initialisation records keep. MFC's
// loader translates it to today's CB_ADDSTRING, 0x0143, before sending; changing it here to the
// current number would change the record format.
#define CB_ADDSTRING 0x0403
#define WM_MFC_INITCTRL 0x037C

// 100 IDD_ABOUTBOX
#define G100_SIZE 227, 210
// The first number in a name is the dialog's, the rest tells the control. The macro expands to
// bare numbers with commas, ready for a template's rectangle, while a SIZE gives just width and
// height.
#define G100_ICON 7, 7, 21, 20
#define G100_629 40, 8, 180, 9
#define G100_1083 40, 20, 180, 9
#define G100_630 40, 32, 180, 9
#define G100_631 40, 44, 180, 9
#define G100_1019 40, 56, 180, 11
#define G100_ACKS_LABEL 7, 76, 213, 9
#define G100_1154 7, 87, 213, 95
#define G100_1 170, 189, 50, 14
#ifdef COFRIX_LAYOUT_DEU
// The wider German button ends at 97, well clear of the one that starts at 170, so the dialog
// keeps its size.
#define G100_1080 7, 189, 90, 14
#else
#define G100_1080 7, 189, 70, 14
#endif

// 132 IDD_ROTATE
#define G132_SIZE 143, 114
#define G132_676 7, 9, 70, 8
#define G132_1000 80, 7, 56, 12
#define G132_677 7, 25, 129, 8
// The rectangle reaches down to 135, past the dialog's height of 114 and over the rows below. That
// is no collision: 100 is the open list, and the closed box takes a single row.
#define G132_1019 7, 35, 129, 100
#define G132_678 7, 53, 129, 8
#define G132_1020 7, 63, 129, 100
#define G132_1002 7, 80, 129, 10
// The button pair hangs from the lower right corner. With a size of 143 x 114 the right button
// ends at 86 + 50 = 136 and 93 + 14 = 107, both 7 short of the edge, and the left one ends 4
// before it. A dialog that grows must move both.
#define G132_1 32, 93, 50, 14
#define G132_2 86, 93, 50, 14

// 139 IDD_RESAMPLE (taller than its first form: the pixel size needs a row of its own)
#define G139_SIZE 161, 127
#define G139_672 7, 9, 50, 8
#define G139_1019 60, 7, 94, 100
// The frame ends at 22 + 26 = 48 and the next begins at 50, ending at 102, four above the buttons.
// A further row in either frame pushes down what follows and raises the dialog's height.
#define G139_674 7, 22, 147, 26
#define G139_673 7, 50, 147, 52
#define G139_1003 14, 32, 78, 10
#define G139_1004 14, 59, 132, 10
#define G139_1000 96, 31, 50, 12
#define G139_1001 14, 72, 50, 12
// Sits centred between two fields: the left one ends at 64, this text covers 68 to 76 and the
// right one begins at 80. Its top is 2 below theirs, which centres 8 units of text on a field of
// 12.
#define G139_675 68, 74, 8, 8
#define G139_1002 80, 72, 50, 12
#define G139_1008 14, 88, 132, 10
#define G139_1 50, 106, 50, 14
#define G139_2 104, 106, 50, 14

// 143 IDD_DECREASE_BPP
#define G143_SIZE 139, 105
#define G143_636 7, 7, 44, 44
#define G143_1003 14, 17, 30, 10
#define G143_1004 14, 28, 30, 10
#define G143_1005 14, 39, 30, 10
#define G143_637 57, 7, 75, 44
#define G143_1006 64, 17, 64, 10
#define G143_1007 64, 28, 64, 10
#define G143_1002 7, 55, 125, 10
#define G143_1008 7, 69, 90, 10
// The field is 12 high and its check box 10, so the box starts one unit lower, at 69, to share the
// field's middle line.
#define G143_1000 100, 68, 32, 12
#define G143_1 28, 84, 50, 14
#define G143_2 82, 84, 50, 14

// 144 IDD_INCREASE_BPP
#define G144_SIZE 132, 71
#define G144_659 7, 7, 118, 26
// Three columns of 30 repeat every 36 units: 14, 50 and 86. The last ends at 116, inside the
// frame's right edge at 125.
#define G144_1003 14, 18, 30, 10
#define G144_1004 50, 18, 30, 10
#define G144_1005 86, 18, 30, 10
#define G144_1 21, 50, 50, 14
#define G144_2 75, 50, 50, 14

// 145 IDD_OPTIONS_TABS (never shown)
#define G145_SIZE 260, 200
#define G145_1026 7, 7, 246, 165
#define G145_1 149, 179, 50, 14
#define G145_2 203, 179, 50, 14

// 148 IDD_THRESHOLD
#define G148_SIZE 180, 129
#define G148_681 7, 9, 124, 8
#define G148_1000 136, 7, 37, 12
// Uses the full inner width, 7 to 173, and ends at 41; the three field rows below start at 45 and
// follow each other every 16 units.
#define G148_1002 7, 23, 166, 18
#define G148_682 7, 47, 124, 8
#define G148_1001 136, 45, 37, 12
#define G148_683 7, 63, 124, 8
#define G148_1003 136, 61, 37, 12
#define G148_684 7, 79, 124, 8
#define G148_1004 136, 77, 37, 12
#define G148_1 69, 108, 50, 14
#define G148_2 123, 108, 50, 14

// 158 IDD_PALETTE
#define G158_SIZE 271, 161
#define G158_670 7, 7, 135, 127
// This button and the next fill the width of the frame under them: 55 + 4 + 55 is 114, so the
// frame and the pair must change together.
#define G158_1006 150, 7, 55, 14
#define G158_1007 209, 7, 55, 14
#define G158_671 150, 27, 114, 62
#define G158_1003 157, 39, 100, 12
#define G158_1004 157, 55, 100, 12
#define G158_1005 157, 71, 100, 12
#define G158_1008 150, 95, 114, 10
#define G158_1009 7, 143, 135, 10
#define G158_1 160, 140, 50, 14
#define G158_2 214, 140, 50, 14

// 160 IDD_FILE_NEW
#define G160_SIZE 185, 112
#define G160_1009 7, 7, 171, 8
#define G160_1018 7, 18, 171, 66
#define G160_1 74, 91, 50, 14
#define G160_2 128, 91, 50, 14

// 173 IDD_EXPAND_CANVAS (taller than its first form: both modes keep their fields inside their frames)
#define G173_SIZE 278, 128
#define G173_650 7, 7, 98, 80
// The left frame ends at 105 and this one starts 7 later, ending at 271, the right margin. Inside
// it, the second column of texts and fields lies 74 to the right of the first: 119 and 193, 145
// and 219.
#define G173_651 112, 7, 159, 80
#define G173_1003 14, 17, 84, 10
#define G173_1004 119, 17, 145, 10
#define G173_652 14, 33, 28, 8
#define G173_1000 46, 31, 40, 12
#define G173_653 14, 49, 28, 8
#define G173_1001 46, 47, 40, 12
#define G173_1011 14, 63, 84, 18
#define G173_654 119, 33, 24, 8
#define G173_1005 145, 31, 34, 12
#define G173_655 193, 33, 24, 8
#define G173_1006 219, 31, 34, 12
#define G173_656 119, 49, 24, 8
#define G173_1007 145, 47, 34, 12
#define G173_657 193, 49, 24, 8
#define G173_1010 219, 47, 34, 12
#define G173_1 167, 107, 50, 14
#define G173_2 221, 107, 50, 14
#ifdef COFRIX_LAYOUT_DEU
// The German text takes 4 units more, and its neighbour starts 2 later and gives up 2 of its
// width. Both versions end at 264, so the frame stays as it is.
#define G173_1002 119, 65, 76, 10
#define G173_1008 197, 65, 67, 10
// The wider label moves the two controls after it by 4 as well, from 50 and 76 to 54 and 80.
#define G173_658 7, 96, 44, 8
#define G173_1036 54, 93, 20, 14
#define G173_1009 80, 95, 150, 10
#else
#define G173_1002 119, 65, 72, 10
#define G173_1008 195, 65, 69, 10
#define G173_658 7, 96, 40, 8
#define G173_1036 50, 93, 20, 14
#define G173_1009 76, 95, 150, 10
#endif

// 311 IDD_PASSWORD
#define G311_SIZE 191, 62
#define G311_1001 7, 7, 177, 8
#define G311_1000 7, 18, 177, 14
#define G311_1 80, 41, 50, 14
#define G311_2 134, 41, 50, 14

// 312 IDD_CREATE_PASSWORD
#define G312_SIZE 191, 91
#define G312_1003 7, 7, 177, 8
#define G312_1000 7, 18, 177, 14
// The second text and field repeat the first pair 31 units lower: 7 becomes 38 and 18 becomes 49.
#define G312_1014 7, 38, 177, 8
#define G312_1002 7, 49, 177, 14
#define G312_1 80, 70, 50, 14
#define G312_2 134, 70, 50, 14

// 345 IDD_DEPOSIT_PROP_GENERAL
#define G345_SIZE 232, 236
#define G345_1000 7, 7, 21, 20
#define G345_1001 36, 13, 189, 8
#define G345_638 7, 33, 218, 8
#define G345_639 7, 46, 70, 8
#define G345_1002 80, 46, 145, 8
#define G345_640 7, 60, 70, 8
// Twice the usual height, so that a long value can run to a second line. The next row therefore
// starts 22 lower, the usual 14 plus 8, and lowering this height alone would leave a gap.
#define G345_1004 80, 60, 145, 16
#define G345_641 7, 82, 70, 8
#define G345_1005 80, 82, 145, 8
#define G345_646 7, 96, 218, 8
#define G345_642 7, 109, 70, 8
#define G345_1007 80, 109, 145, 8
#define G345_643 7, 123, 70, 8
#define G345_1008 80, 123, 145, 8
#define G345_644 7, 137, 70, 8
#define G345_1009 80, 137, 145, 8
#define G345_647 7, 151, 218, 8
#define G345_645 7, 164, 70, 8
#define G345_1010 80, 164, 145, 16

// 348 IDD_PROMPT
#define G348_SIZE 196, 49
#define G348_1001 7, 7, 182, 16
// The one button has number 2, which is IDCANCEL on Windows and also what the Escape key sends.
#define G348_2 139, 28, 50, 14

// 350 IDD_OPTIONS_GENERAL
#define G350_SIZE 329, 180
#define G350_1002 7, 7, 200, 10
#define G350_1008 7, 21, 200, 10
#define G350_724 7, 165, 315, 8
#ifdef COFRIX_LAYOUT_DEU
// The German labels are 30 wider, so the controls beside them start at 154 instead of 124. The
// rightmost then ends at 280, still inside the right margin at 322, and the page needs no second
// size.
#define G350_720 7, 41, 140, 8
#define G350_1027 154, 39, 100, 120
#define G350_721 7, 59, 140, 8
#define G350_1006 154, 58, 60, 10
#define G350_1007 220, 58, 60, 10
#define G350_722 7, 75, 140, 8
#define G350_1009 154, 74, 60, 10
#define G350_1010 220, 74, 60, 10
#define G350_723 7, 93, 140, 8
// The open list would reach 91 + 120 = 211, below the page's 180; it drops down over the page's
// edge and takes no room while closed.
#define G350_1043 154, 91, 100, 120
#else
#define G350_720 7, 41, 110, 8
#define G350_1027 124, 39, 100, 120
#define G350_721 7, 59, 110, 8
#define G350_1006 124, 58, 60, 10
#define G350_1007 190, 58, 60, 10
#define G350_722 7, 75, 110, 8
#define G350_1009 124, 74, 60, 10
#define G350_1010 190, 74, 60, 10
#define G350_723 7, 93, 110, 8
#define G350_1043 124, 91, 100, 120
#endif

// 351 IDD_OPTIONS_IMAGE
#define G351_SIZE 334, 225
#define G351_660 7, 9, 88, 8
#define G351_1000 98, 7, 42, 12
#define G351_661 7, 25, 88, 8
#define G351_1001 98, 23, 42, 12
#define G351_662 7, 41, 88, 8
#define G351_1002 98, 39, 42, 12
// The page has two columns of frames, 7 to 140 and 147 to 327. Frames in a column are 6 apart:
// this one ends at 120 and the next starts at 126.
#define G351_663 7, 58, 133, 62
#define G351_1003 14, 70, 58, 10
#define G351_1004 14, 82, 58, 10
#define G351_1005 14, 94, 58, 10
#define G351_1006 14, 106, 58, 10
#define G351_1007 76, 70, 58, 10
#define G351_1008 76, 82, 58, 10
#define G351_1009 76, 94, 58, 10
#define G351_664 7, 126, 133, 28
#define G351_1010 14, 138, 38, 10
#define G351_1011 56, 138, 38, 10
#define G351_1012 98, 138, 38, 10
#define G351_665 147, 7, 180, 28
#define G351_1013 154, 19, 80, 10
#define G351_1014 240, 19, 80, 10
#define G351_666 147, 41, 180, 84
#define G351_1015 154, 53, 80, 10
#define G351_1016 240, 53, 80, 10
#define G351_1032 154, 67, 80, 10
// A frame within a frame, set in by 7 on both sides: the outer spans 147 to 327, this one 154 to
// 320, and its own boxes start at 161. It ends at 119, so the outer frame must reach below that.
#define G351_667 154, 81, 166, 38
#define G351_1017 161, 93, 75, 10
#define G351_1018 240, 93, 75, 10
#define G351_1019 161, 105, 75, 10
#define G351_668 147, 131, 180, 47
#define G351_1020 154, 143, 80, 10
#define G351_1021 240, 143, 80, 10
#define G351_1022 154, 157, 80, 10
#define G351_1023 240, 157, 80, 10
#define G351_669 7, 210, 320, 8

// 353 IDD_ARCHIVE_SPACE
#define G353_SIZE 239, 89
#define G353_697 7, 9, 80, 8
#define G353_1027 90, 7, 142, 100
// The closed box above needs one row, so this text may start at 27 although the open list runs to
// 107. It ends at 61, 7 above the buttons.
#define G353_698 7, 27, 225, 34
#define G353_1 128, 68, 50, 14
#define G353_2 182, 68, 50, 14

// 354 IDD_ARCHIVE_PROP_GENERAL
#define G354_SIZE 232, 241
#define G354_1029 7, 7, 21, 20
#define G354_1030 36, 13, 189, 8
// From here down, and in the heading above, the rectangles equal those of dialog 345 row for row.
// A row moved in one has to be moved in the other if the two pages are to keep the same look.
#define G354_708 7, 33, 218, 8
#define G354_709 7, 46, 70, 8
#define G354_1031 80, 46, 145, 8
#define G354_710 7, 60, 70, 8
#define G354_1004 80, 60, 145, 16
#define G354_711 7, 82, 70, 8
#define G354_1032 80, 82, 145, 8
#define G354_716 7, 96, 218, 8
#define G354_712 7, 109, 70, 8
#define G354_1007 80, 109, 145, 8
#define G354_713 7, 123, 70, 8
#define G354_1008 80, 123, 145, 8
#define G354_714 7, 137, 70, 8
#define G354_1009 80, 137, 145, 8
#define G354_717 7, 151, 218, 8
#define G354_715 7, 164, 70, 8
#define G354_1010 80, 164, 145, 16

// 355 IDD_ARCHIVE_PROP_ENCRYPT
#define G355_SIZE 232, 243
// Nine rows of one line each, 16 apart from 9 to 137. No value here has a second line, so a longer
// text is cut off at the right margin unless its row is made higher.
#define G355_699 7, 9, 100, 8
#define G355_1035 110, 9, 115, 8
#define G355_700 7, 25, 100, 8
#define G355_1036 110, 25, 115, 8
#define G355_701 7, 41, 100, 8
#define G355_1037 110, 41, 115, 8
#define G355_702 7, 57, 100, 8
#define G355_1039 110, 57, 115, 8
#define G355_703 7, 73, 100, 8
#define G355_1040 110, 73, 115, 8
#define G355_704 7, 89, 100, 8
#define G355_1038 110, 89, 115, 8
#define G355_705 7, 105, 100, 8
#define G355_1041 110, 105, 115, 8
#define G355_706 7, 121, 100, 8
#define G355_1042 110, 121, 115, 8
#define G355_707 7, 137, 100, 8
#define G355_1043 110, 137, 115, 8

// 356 IDD_ARCHIVE_PROP
#define G356_SIZE 252, 283
// At 238 x 248 it is larger than dialogs 354 (232 x 241) and 355 (232 x 243). It ends at 255, 7
// above the button, so a higher tab control moves the button and the dialog's lower edge.
#define G356_1026 7, 7, 238, 248
#define G356_1 195, 262, 50, 14

// 390 IDD_DEPOSIT_DIALOG
#define G390_SIZE 437, 246
// Small buttons of 16 stand 18 apart within a group, and 24 apart where a new group begins: 144
// and 162, then 186. The row starts at the left edge of the large area under it.
#define G390_1051 144, 7, 16, 14
#define G390_1052 162, 7, 16, 14
#define G390_1053 186, 7, 16, 14
#define G390_1054 204, 7, 16, 14
#define G390_1055 222, 7, 16, 14
#define G390_1056 240, 7, 16, 14
#define G390_1083 264, 7, 16, 14
// A control number is unique just within its dialog: 1084 is a small button here and a rectangle
// of 128 x 100 in dialog 563. The dialog number in the name keeps the two apart.
#define G390_1084 282, 7, 16, 14
#define G390_1085 306, 7, 16, 14
#define G390_1058 7, 25, 130, 175
#define G390_1042 144, 25, 286, 175
#define G390_718 7, 209, 60, 8
// Ends at 373, leaving 7 before the buttons, which are stacked here: each stands level with one of
// the two rows, at 207 and 225.
#define G390_1001 70, 207, 303, 100
#define G390_719 7, 227, 60, 8
#define G390_1002 70, 225, 303, 100
#define G390_1 380, 207, 50, 14
#define G390_2 380, 225, 50, 14

// 391 IDD_OPTIONS_BACKGROUND
#define G391_SIZE 334, 135
#define G391_725 7, 7, 100, 44
#define G391_1013 14, 19, 86, 10
#define G391_1014 14, 33, 86, 10
#define G391_1082 7, 57, 100, 14
// The right frame holds six rows, 14 apart from 19 to 89. The last ends at 99 and the frame at
// 107, so a seventh row would not fit without making it higher.
#define G391_726 114, 7, 213, 100
#define G391_1003 121, 19, 199, 10
#define G391_1004 121, 33, 199, 10
#define G391_1005 121, 47, 199, 10
#define G391_1006 121, 61, 199, 10
#define G391_1007 121, 75, 199, 10
#define G391_1008 121, 89, 199, 10
#define G391_727 7, 120, 320, 8

// 428 IDD_CONFIRM_DEPOSIT_REPLACE
#define G428_SIZE 287, 137
#define G428_1001 7, 7, 273, 16
#define G428_728 7, 27, 273, 8
#define G428_1070 14, 39, 21, 20
#define G428_1073 42, 40, 238, 8
#define G428_729 42, 51, 70, 8
#define G428_1071 114, 51, 166, 8
// The second block repeats the first 39 units lower: heading 27 and 66, icon 39 and 78, texts 40
// and 79, then 51 and 90. Moving one block alone breaks the comparison of the two.
#define G428_730 7, 66, 273, 8
#define G428_1076 14, 78, 21, 20
#define G428_1072 42, 79, 238, 8
#define G428_731 42, 90, 70, 8
#define G428_1074 114, 90, 166, 8
// Four buttons, 54 apart. 6 and 7 are IDYES and IDNO on Windows and 2 is IDCANCEL; 33109 is the
// program's own number, because Windows has no standard one for a fourth answer of this kind.
#define G428_6 65, 116, 50, 14
#define G428_7 119, 116, 50, 14
#define G428_33109 173, 116, 50, 14
#define G428_2 227, 116, 50, 14

// 429 IDD_CONFIRM_FOLDER_REPLACE
#define G429_SIZE 275, 95
#define G429_1001 7, 7, 261, 16
// Room for several lines, from 27 to 67; the buttons follow 7 lower. Dialog 569 uses the same
// rectangles and has to follow a change made here.
#define G429_734 7, 27, 261, 40
#define G429_6 53, 74, 50, 14
#define G429_7 107, 74, 50, 14
#define G429_33109 161, 74, 50, 14
#define G429_2 215, 74, 50, 14

// 440 IDD_AUTHENTICATE_TYPE (never shown)
#define G440_SIZE 191, 85
#define G440_1003 14, 10, 170, 10
#define G440_1004 14, 24, 170, 10
#define G440_1005 14, 38, 170, 10
#define G440_1 80, 64, 50, 14
#define G440_2 134, 64, 50, 14

// 441 IDD_ONLINE_PASSWORD
#define G441_SIZE 242, 82
#define G441_732 7, 9, 56, 8
#define G441_1000 66, 7, 169, 14
#define G441_733 7, 27, 56, 8
#define G441_1001 66, 25, 169, 14
// The rows lie 18 apart, at 7, 25, 43 and 61. This row starts at the fields' left edge, 66, and
// not at the margin, so its two buttons stand under the fields.
#define G441_1009 66, 43, 64, 14
#define G441_1010 135, 43, 60, 14
#define G441_1 131, 61, 50, 14
#define G441_2 185, 61, 50, 14

// 442 IDD_INPUT
#define G442_SIZE 195, 70
#define G442_1001 7, 7, 181, 8
#define G442_1000 7, 18, 181, 14
#define G442_1 84, 49, 50, 14
#define G442_2 138, 49, 50, 14

// 563 IDD_FIND_DEPOSIT
#define G563_SIZE 283, 206
#define G563_737 7, 99, 60, 8
// These rows are outside the language choice because they end at 198, left of the button column in
// both layouts (208 and 212).
#define G563_1084 70, 97, 128, 100
#define G563_738 7, 117, 60, 8
#define G563_1044 70, 115, 128, 100
#ifdef COFRIX_LAYOUT_DEU
// The German buttons need 68 instead of 64. The column to their left gives up those 4 units, 198
// becoming 194, so the gap stays 7, the buttons end at 276 in both layouts and the dialog keeps
// one size.
#define G563_736 7, 7, 194, 8
#define G563_1087 7, 18, 194, 14
#define G563_1081 7, 38, 194, 10
#define G563_1082 7, 51, 194, 10
#define G563_1088 7, 64, 194, 10
#define G563_1135 7, 77, 194, 10
#define G563_1085 208, 18, 68, 14
#define G563_1086 208, 36, 68, 14
#define G563_1089 208, 54, 68, 14
#define G563_2 208, 185, 68, 14
#else
#define G563_736 7, 7, 198, 8
#define G563_1087 7, 18, 198, 14
#define G563_1081 7, 38, 198, 10
#define G563_1082 7, 51, 198, 10
#define G563_1088 7, 64, 198, 10
#define G563_1135 7, 77, 198, 10
#define G563_1085 212, 18, 64, 14
#define G563_1086 212, 36, 64, 14
#define G563_1089 212, 54, 64, 14
#define G563_2 212, 185, 64, 14
#endif

// 569 IDD_CONFIRM_CATEGORY_REPLACE (never shown; the category twin of the folder confirmation)
#define G569_SIZE 275, 95
#define G569_1001 7, 7, 261, 16
#define G569_734 7, 27, 261, 40
#define G569_6 53, 74, 50, 14
#define G569_7 107, 74, 50, 14
#define G569_33109 161, 74, 50, 14
#define G569_2 215, 74, 50, 14

// 570 IDD_FIND_PICTURE
#define G570_1134 14, 241, 200, 10
// These lines are shared by both layouts and stand inside frame 745, which starts at 229. They end
// at 230, within the frame's right edge even in the narrower layout (253).
#define G570_740 14, 261, 24, 8
#define G570_1090 40, 259, 80, 14
#define G570_741 130, 261, 18, 8
#define G570_1092 150, 259, 80, 14
#ifdef COFRIX_LAYOUT_DEU
// Twenty wider than the other layout: 16 go to the left column (262 against 246) and 4 to the
// buttons (68 against 64). Heights and rows are the same in both, so a new row must be entered
// twice, with the same y.
#define G570_SIZE 351, 332
#define G570_739 7, 7, 262, 8
#define G570_1087 7, 18, 262, 14
#define G570_1081 7, 38, 262, 10
#define G570_1082 7, 51, 262, 10
#define G570_1088 7, 64, 262, 10
#define G570_1135 7, 77, 262, 10
#define G570_1085 276, 18, 68, 14
#define G570_1086 276, 36, 68, 14
#define G570_1089 276, 54, 68, 14
#define G570_742 7, 93, 262, 130
#define G570_743 14, 105, 248, 27
// German boxes are 74 wide and 78 apart (21, 99, 177); in the other layout they are 68 wide and 72
// apart (21, 93, 165). Both leave 4 between columns.
#define G570_1104 21, 116, 74, 10
#define G570_1105 99, 116, 74, 10
#define G570_1093 177, 116, 74, 10
// Five rows, 13 apart from 148 to 200, the last ending at 210. The frame ends at 216, inside the
// outer frame's 223; a sixth row moves both edges, frame 745 and the shared lines within it.
#define G570_744 14, 137, 248, 79
#define G570_1094 21, 148, 74, 10
#define G570_1106 99, 148, 74, 10
#define G570_1095 177, 148, 74, 10
#define G570_1107 21, 161, 74, 10
#define G570_1108 99, 161, 74, 10
#define G570_1096 177, 161, 74, 10
#define G570_1097 21, 174, 74, 10
#define G570_1098 99, 174, 74, 10
#define G570_1010 177, 174, 74, 10
#define G570_1099 21, 187, 74, 10
#define G570_1100 99, 187, 74, 10
#define G570_1132 177, 187, 74, 10
#define G570_1102 21, 200, 74, 10
#define G570_1133 99, 200, 74, 10
#define G570_745 7, 229, 262, 56
#define G570_2 276, 311, 68, 14
#else
#define G570_SIZE 331, 332
#define G570_739 7, 7, 246, 8
#define G570_1087 7, 18, 246, 14
#define G570_1081 7, 38, 246, 10
#define G570_1082 7, 51, 246, 10
#define G570_1088 7, 64, 246, 10
#define G570_1135 7, 77, 246, 10
#define G570_1085 260, 18, 64, 14
#define G570_1086 260, 36, 64, 14
#define G570_1089 260, 54, 64, 14
#define G570_742 7, 93, 246, 130
#define G570_743 14, 105, 232, 27
#define G570_1104 21, 116, 68, 10
#define G570_1105 93, 116, 68, 10
#define G570_1093 165, 116, 68, 10
#define G570_744 14, 137, 232, 79
#define G570_1094 21, 148, 68, 10
#define G570_1106 93, 148, 68, 10
#define G570_1095 165, 148, 68, 10
#define G570_1107 21, 161, 68, 10
#define G570_1108 93, 161, 68, 10
#define G570_1096 165, 161, 68, 10
#define G570_1097 21, 174, 68, 10
#define G570_1098 93, 174, 68, 10
#define G570_1010 165, 174, 68, 10
#define G570_1099 21, 187, 68, 10
#define G570_1100 93, 187, 68, 10
#define G570_1132 165, 187, 68, 10
#define G570_1102 21, 200, 68, 10
#define G570_1133 93, 200, 68, 10
#define G570_745 7, 229, 246, 56
#define G570_2 260, 311, 64, 14
#endif

// 571 IDD_FIND_XMP
#define G571_1134 14, 350, 200, 10
#define G571_747 14, 370, 24, 8
#define G571_1090 40, 368, 80, 14
#define G571_748 130, 370, 18, 8
#define G571_1092 150, 368, 80, 14
#ifdef COFRIX_LAYOUT_DEU
#define G571_SIZE 351, 428
#define G571_746 7, 7, 262, 8
#define G571_1087 7, 18, 262, 14
#define G571_1081 7, 38, 262, 10
#define G571_1082 7, 51, 262, 10
#define G571_1088 7, 64, 262, 10
#define G571_1135 7, 77, 262, 10
#define G571_1085 276, 18, 68, 14
#define G571_1086 276, 36, 68, 14
#define G571_1089 276, 54, 68, 14
#define G571_749 7, 93, 262, 239
// Five frames of 40 follow each other every 45 units: 105, 150, 195, 240 and 285. Their two rows
// start 11 and 24 below the frame's top, here 116 and 129, and the last frame ends at 325, inside
// the outer 332.
#define G571_750 14, 105, 248, 40
#define G571_1110 21, 116, 74, 10
#define G571_1111 99, 116, 74, 10
#define G571_1112 177, 116, 74, 10
#define G571_1113 21, 129, 74, 10
#define G571_1114 99, 129, 74, 10
#define G571_1115 177, 129, 74, 10
#define G571_753 14, 150, 248, 40
#define G571_1116 21, 161, 74, 10
#define G571_1100 99, 161, 74, 10
#define G571_1101 177, 161, 74, 10
#define G571_1103 21, 174, 74, 10
#define G571_1095 99, 174, 74, 10
#define G571_1117 177, 174, 74, 10
#define G571_751 14, 195, 248, 40
#define G571_1118 21, 206, 74, 10
#define G571_1119 99, 206, 74, 10
#define G571_1120 177, 206, 74, 10
#define G571_1121 21, 219, 74, 10
#define G571_1122 99, 219, 74, 10
#define G571_1123 177, 219, 74, 10
#define G571_754 14, 240, 248, 40
// A long text takes the place of two columns, 21 to 171, and the next box keeps the third column's
// 177.
#define G571_1124 21, 251, 150, 10
#define G571_1125 177, 251, 74, 10
#define G571_1126 21, 264, 150, 10
#define G571_755 14, 285, 248, 40
#define G571_1127 21, 296, 74, 10
#define G571_1128 99, 296, 74, 10
#define G571_1129 177, 296, 74, 10
#define G571_1130 21, 309, 74, 10
#define G571_1131 99, 309, 74, 10
#define G571_752 7, 338, 262, 56
#define G571_2 276, 407, 68, 14
#else
#define G571_SIZE 331, 428
#define G571_746 7, 7, 246, 8
#define G571_1087 7, 18, 246, 14
#define G571_1081 7, 38, 246, 10
#define G571_1082 7, 51, 246, 10
#define G571_1088 7, 64, 246, 10
#define G571_1135 7, 77, 246, 10
#define G571_1085 260, 18, 64, 14
#define G571_1086 260, 36, 64, 14
#define G571_1089 260, 54, 64, 14
#define G571_749 7, 93, 246, 239
#define G571_750 14, 105, 232, 40
#define G571_1110 21, 116, 68, 10
#define G571_1111 93, 116, 68, 10
#define G571_1112 165, 116, 68, 10
#define G571_1113 21, 129, 68, 10
#define G571_1114 93, 129, 68, 10
#define G571_1115 165, 129, 68, 10
#define G571_753 14, 150, 232, 40
#define G571_1116 21, 161, 68, 10
#define G571_1100 93, 161, 68, 10
#define G571_1101 165, 161, 68, 10
#define G571_1103 21, 174, 68, 10
#define G571_1095 93, 174, 68, 10
#define G571_1117 165, 174, 68, 10
#define G571_751 14, 195, 232, 40
#define G571_1118 21, 206, 68, 10
#define G571_1119 93, 206, 68, 10
#define G571_1120 165, 206, 68, 10
#define G571_1121 21, 219, 68, 10
#define G571_1122 93, 219, 68, 10
#define G571_1123 165, 219, 68, 10
#define G571_754 14, 240, 232, 40
// Spans two columns exactly: 68 + 4 + 68 is 140, which ends at 161, 4 before the third column.
#define G571_1124 21, 251, 140, 10
#define G571_1125 165, 251, 68, 10
#define G571_1126 21, 264, 140, 10
#define G571_755 14, 285, 232, 40
#define G571_1127 21, 296, 68, 10
#define G571_1128 93, 296, 68, 10
#define G571_1129 165, 296, 68, 10
#define G571_1130 21, 309, 68, 10
#define G571_1131 93, 309, 68, 10
#define G571_752 7, 338, 246, 56
#define G571_2 260, 407, 64, 14
#endif

// Windows: the open pictures to activate, save and close.
#define G33117_SIZE 259, 130
#define G33117_LABEL 7, 7, 166, 8
// The list ends at 18 + 105 = 123, the lower margin, and its top is level with the first button.
// The buttons are 72 wide and 18 apart, and end at 252, the right margin; one set of numbers
// serves both languages.
#define G33117_LIST 7, 18, 166, 105
#define G33117_ACTIVATE 180, 18, 72, 14
#define G33117_1 180, 36, 72, 14
#define G33117_SAVE 180, 54, 72, 14
#define G33117_CLOSE 180, 72, 72, 14
