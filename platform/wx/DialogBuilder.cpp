/*
 * Creates the controls of a dialog template as wxWidgets windows inside a host window.
 * LoadDialogResource first fills a DialogResource with the template and the optional initial data.
 * BuildDialogControls then derives font and units, sorts the initial data by control id and goes
 * through the items in template order, choosing the wxWidgets class and styles by kind and style
 * bits. Creation order matters, since radio buttons join the group opened before them and
 * DDX_Radio counts through the host's children in that order. The sizes, ids and states that
 * creation cannot settle are put right straight after each control is made.
 */
#include "platform/wx/DialogBuilder.h"

#include <map>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/treectrl.h>

#include "platform/ControlProperties.h"
#include "platform/LanguageLibrary.h"
#include "platform/wx/DateCtrl.h"
#include "platform/wx/GtkCompact.h"
#include "platform/wx/ImageBuilder.h"
#include "platform/wx/ResourceText.h"

namespace {

// Control style bits of the platform, by class.
constexpr uint32_t kBsTypeMask = 0x0F, kBsPush = 0, kBsDefPush = 1, kBsCheck = 2, kBsAutoCheck = 3, kBsRadio = 4,
                   kBs3State = 5, kBsAuto3State = 6, kBsGroupBox = 7, kBsAutoRadio = 9, kBsDefSplit = 0x0D,
                   kBsLeftText = 0x20, kBsRight = 0x200, kBsCenter = 0x300, kBsMultiline = 0x2000;
constexpr uint32_t kEsCenter = 0x1, kEsRight = 0x2, kEsMultiline = 0x4, kEsPassword = 0x20, kEsReadOnly = 0x800;
// The low five bits are one type number and not separate flags: 0x3 is an icon, not centred plus
// right-aligned. Types are therefore compared after masking.
constexpr uint32_t kSsTypeMask = 0x1F, kSsCenter = 0x1, kSsRight = 0x2, kSsIcon = 0x3, kSsBlackRect = 0x4,
                   kSsWhiteRect = 0x6, kSsBlackFrame = 0x7, kSsWhiteFrame = 0x9, kSsBitmap = 0x0E,
                   kSsEtchedHorz = 0x10, kSsEtchedVert = 0x11, kSsEtchedFrame = 0x12, kSsNoPrefix = 0x80,
                   kSsCenterImage = 0x200;
// The type is a number here too: 3 means a drop-down list although it contains the bit of
// kCbsSimple.
constexpr uint32_t kCbsTypeMask = 0x3, kCbsSimple = 1, kCbsDropDownList = 3, kCbsSort = 0x100;
constexpr uint32_t kLbsSort = 0x2, kLbsMultiple = 0x8, kLbsExtended = 0x800;
constexpr uint32_t kLvsTypeMask = 0x3, kLvsReport = 1, kLvsSmallIcon = 2, kLvsList = 3, kLvsSingleSel = 0x4,
                   kLvsEditLabels = 0x200, kLvsNoColumnHeader = 0x4000;
constexpr uint32_t kTvsHasButtons = 0x1, kTvsHasLines = 0x2, kTvsLinesAtRoot = 0x4, kTvsEditLabels = 0x8;
constexpr uint32_t kDtsTimeFormat = 0x9;
constexpr uint32_t kSbsVert = 0x1, kTbsVert = 0x2, kPbsVertical = 0x4;

// What the initial data holds for one control: list items in the order of their records, and named
// properties.
struct ControlInit {
    std::vector<wxString> items;
    std::map<std::u16string, std::u16string> properties;
};

wxString Prop(const ControlInit* init, const char16_t* name)
{
    // No initial data and a missing property both give an empty string, so callers have one case
    // to test.
    if (!init) return wxString();
    auto it = init->properties.find(name);
    return it == init->properties.end() ? wxString() : ToWx(it->second);
}

wxString TitleText(const DialogTemplateItem& item)
{
    // A numeric title names a resource, such as the picture of a static, and must not show up as
    // text.
    return item.titleIsNumber ? wxString() : ToWx(item.title.name);
}

wxWindow* CreateButtonOfType(wxWindow* host, const DialogTemplateItem& item, const wxRect& r, bool radioGroupStart)
{
    uint32_t type = item.style & kBsTypeMask;
    wxString text = TitleText(item);
    switch (type) {
    case kBsCheck:
    case kBsAutoCheck:
    case kBs3State:
    case kBsAuto3State: {
        // The automatic and the manual types give the same control.
        long style = (type == kBs3State || type == kBsAuto3State) ? wxCHK_3STATE : wxCHK_2STATE;
        if (item.style & kBsLeftText) style |= wxALIGN_RIGHT;
        return new wxCheckBox(host, item.id, text, r.GetPosition(), r.GetSize(), style);
    }
    case kBsRadio:
    case kBsAutoRadio:
        // The flag opens a new group; a radio button without it joins the group of the radio
        // button created before it.
        return new wxRadioButton(host, item.id, text, r.GetPosition(), r.GetSize(), radioGroupStart ? wxRB_GROUP : 0);
    case kBsGroupBox:
        return new wxStaticBox(host, item.id, text, r.GetPosition(), r.GetSize());
    default: {
        long style = 0;
        // Centring is both alignment bits together, 0x300, so masking with it tells right-aligned,
        // 0x200, from centred, where testing the single bit would take both.
        if ((item.style & kBsCenter) == kBsRight) style |= wxBU_RIGHT;
        return new wxButton(host, item.id, text, r.GetPosition(), r.GetSize(), style);
    }
    }
}

wxWindow* CreateButton(wxWindow* host, const DialogTemplateItem& item, const wxRect& r, bool radioGroupStart)
{
    wxWindow* button = CreateButtonOfType(host, item, r, radioGroupStart);
    // The multi-line bit is dealt with once the button exists; group boxes are left out.
    if ((item.style & kBsMultiline) && (item.style & kBsTypeMask) != kBsGroupBox) WrapToggleLabel(button);
    return button;
}

wxWindow* CreateStatic(wxWindow* host, const DialogTemplateItem& item, const wxRect& r)
{
    uint32_t type = item.style & kSsTypeMask;
    switch (type) {
    case kSsIcon:
    case kSsBitmap: {
        wxBitmap bitmap;
        // The title's number is looked up as an icon or as a bitmap depending on the type. A
        // static with a text title gets no picture here but keeps its id and place.
        if (item.titleIsNumber && type == kSsIcon) {
            wxIcon icon = LoadResIcon(item.title.number, 32);
            if (icon.IsOk()) bitmap.CopyFromIcon(icon);
        } else if (item.titleIsNumber) {
            bitmap = LoadResBitmap(item.title.number);
        }
        // A picture static takes the size of its picture unless it centres it in its own rectangle.
        wxSize size = r.GetSize();
        if (bitmap.IsOk() && !(item.style & kSsCenterImage)) size = bitmap.GetSize();
        // An icon that did not load still takes 32 by 32 when its rectangle is narrower than that.
        if (type == kSsIcon && !bitmap.IsOk() && size.x < 32) size = wxSize(32, 32);
        return new wxStaticBitmap(host, item.id, bitmap.IsOk() ? bitmap : wxNullBitmap, r.GetPosition(), size);
    }
    case kSsEtchedHorz:
        // The line is 2 pixels thick whatever height the template gives.
        return new wxStaticLine(host, item.id, r.GetPosition(), wxSize(r.width, 2), wxLI_HORIZONTAL);
    case kSsEtchedVert:
        return new wxStaticLine(host, item.id, r.GetPosition(), wxSize(2, r.height), wxLI_VERTICAL);
    case kSsEtchedFrame:
    case kSsBlackFrame:
    case 0x8:
    case kSsWhiteFrame:
        return new wxPanel(host, item.id, r.GetPosition(), r.GetSize(), wxBORDER_THEME);
    case kSsBlackRect:
    case 0x5:
    case kSsWhiteRect: {
        auto* panel = new wxPanel(host, item.id, r.GetPosition(), r.GetSize(), wxBORDER_NONE);
        // The type that is neither black nor white here is 0x5, which is painted light grey.
        panel->SetBackgroundColour(type == kSsBlackRect ? *wxBLACK : type == kSsWhiteRect ? *wxWHITE : *wxLIGHT_GREY);
        return panel;
    }
    default: {
        // A left label of nothing but hyphens is how these templates draw a rule; dashes in the desktop's
        // proportional font stop short of the rectangle, so draw the rule itself across it.
        const std::u16string& title = item.title.name;
        // Eight hyphens are the least that count as a rule, so a short "--" stays text. The line
        // goes through the middle of the rectangle: with y 10 and height 16 it is drawn at 18.
        if (type == 0 && !item.titleIsNumber && title.size() >= 8 &&
            title.find_first_not_of(u'-') == std::u16string::npos) {
            return new wxStaticLine(host, item.id, wxPoint(r.x, r.y + r.height / 2), wxSize(r.width, 2),
                                    wxLI_HORIZONTAL);
        }
        // Keeps the label at its template size when its text changes later, as it does just below.
        long style = wxST_NO_AUTORESIZE;
        if (type == kSsCenter) style |= wxALIGN_CENTRE_HORIZONTAL;
        else if (type == kSsRight) style |= wxALIGN_RIGHT;
        else style |= wxALIGN_LEFT;
        auto* label = new wxStaticText(host, item.id, wxString(), r.GetPosition(), r.GetSize(), style);
        // SetLabelText shows "&" as a character, while SetLabel takes it as the mark of an access
        // key. The label is created empty so that the right one of the two can be used.
        if (item.style & kSsNoPrefix)
            label->SetLabelText(TitleText(item));
        else
            label->SetLabel(TitleText(item));
        // Wrap breaks the text the label has at this moment, so it must come after the text is
        // set.
        label->Wrap(r.width);
        return label;
    }
    }
}

wxWindow* CreateCombo(wxWindow* host, const DialogTemplateItem& item, const wxRect& r, const ControlInit* init)
{
    wxArrayString items;
    if (init)
        for (const auto& s : init->items) items.Add(s);
    uint32_t type = item.style & kCbsTypeMask;
    long sort = (item.style & kCbsSort) ? wxCB_SORT : 0;
    if (type == kCbsDropDownList) {
        auto* choice = new wxChoice(host, item.id, r.GetPosition(), wxSize(r.width, -1), items, sort);
        return choice;
    }
    long style = sort | (type == kCbsSimple ? wxCB_SIMPLE : wxCB_DROPDOWN);
    // A simple combo shows its list all the time and takes the full template height. For a
    // drop-down the template height includes the opened list, so the height is left to the
    // toolkit.
    wxSize size(r.width, type == kCbsSimple ? r.height : -1);
    return new wxComboBox(host, item.id, wxString(), r.GetPosition(), size, items, style);
}

wxWindow* CreateControl(wxWindow* host, const DialogTemplateItem& item, const wxRect& r, bool radioGroupStart,
                        const ControlInit* init)
{
    uint32_t s = item.style;
    switch (item.Kind()) {
    case DialogControlKind::Button: return CreateButton(host, item, r, radioGroupStart);
    case DialogControlKind::Static: return CreateStatic(host, item, r);
    case DialogControlKind::Edit:
    case DialogControlKind::RichEdit: {
        long style = 0;
        if (s & kEsMultiline) style |= wxTE_MULTILINE;
        if (s & kEsPassword) style |= wxTE_PASSWORD;
        if (s & kEsReadOnly) style |= wxTE_READONLY;
        // Centring wins when both alignment bits are set.
        if (s & kEsCenter) style |= wxTE_CENTRE;
        else if (s & kEsRight) style |= wxTE_RIGHT;
        if (item.Kind() == DialogControlKind::RichEdit) style |= wxTE_RICH2;
        return new wxTextCtrl(host, item.id, TitleText(item), r.GetPosition(), r.GetSize(), style);
    }
    case DialogControlKind::ComboBox: return CreateCombo(host, item, r, init);
    case DialogControlKind::ListBox: {
        long style = (s & kLbsSort) ? wxLB_SORT : 0;
        // Extended selection is tested first and wins over plain multiple selection when both bits
        // are set.
        if (s & kLbsExtended) style |= wxLB_EXTENDED;
        else if (s & kLbsMultiple) style |= wxLB_MULTIPLE;
        if (s & ws::kHScroll) style |= wxLB_HSCROLL;
        wxArrayString items;
        if (init)
            for (const auto& i : init->items) items.Add(i);
        return new wxListBox(host, item.id, r.GetPosition(), r.GetSize(), items, style);
    }
    case DialogControlKind::ScrollBar:
        return new wxScrollBar(host, item.id, r.GetPosition(), r.GetSize(), (s & kSbsVert) ? wxSB_VERTICAL : wxSB_HORIZONTAL);
    case DialogControlKind::ListView: {
        long style = wxBORDER_THEME;
        // The view type is a number in the two lowest bits; 0, which has no constant here, is the
        // icon view of the default branch.
        switch (s & kLvsTypeMask) {
        case kLvsReport: style |= wxLC_REPORT; break;
        case kLvsSmallIcon: style |= wxLC_SMALL_ICON; break;
        case kLvsList: style |= wxLC_LIST; break;
        default: style |= wxLC_ICON; break;
        }
        if (s & kLvsSingleSel) style |= wxLC_SINGLE_SEL;
        if (s & kLvsEditLabels) style |= wxLC_EDIT_LABELS;
        if (s & kLvsNoColumnHeader) style |= wxLC_NO_HEADER;
        return new wxListCtrl(host, item.id, r.GetPosition(), r.GetSize(), style);
    }
    case DialogControlKind::TreeView: {
        long style = wxBORDER_THEME | wxTR_SINGLE;
        style |= (s & kTvsHasButtons) ? wxTR_HAS_BUTTONS : wxTR_NO_BUTTONS;
        // wxWidgets draws connecting lines unless told otherwise, so here the missing bit is what
        // sets a flag.
        if (!(s & kTvsHasLines)) style |= wxTR_NO_LINES;
        if (s & kTvsLinesAtRoot) style |= wxTR_LINES_AT_ROOT;
        if (s & kTvsEditLabels) style |= wxTR_EDIT_LABELS;
        return new wxTreeCtrl(host, item.id, r.GetPosition(), r.GetSize(), style);
    }
    case DialogControlKind::TabControl: return new wxNotebook(host, item.id, r.GetPosition(), r.GetSize());
    case DialogControlKind::DateTimePicker:
        // The time format is two bits, 0x9, and both must be present; testing for either would
        // turn some date fields into time fields.
        if ((s & kDtsTimeFormat) == kDtsTimeFormat)
            return new wxTimePickerCtrl(host, item.id, wxDefaultDateTime, r.GetPosition(), wxSize(r.width, -1));
        return new CDateCtrl(host, item.id, r.GetPosition(), wxSize(r.width, -1));
    case DialogControlKind::Progress:
        // The range is 0 to 100 until the dialog sets another.
        return new wxGauge(host, item.id, 100, r.GetPosition(), r.GetSize(), (s & kPbsVertical) ? wxGA_VERTICAL : wxGA_HORIZONTAL);
    case DialogControlKind::UpDown:
        return new wxSpinButton(host, item.id, r.GetPosition(), r.GetSize(), wxSP_VERTICAL);
    case DialogControlKind::TrackBar:
        return new wxSlider(host, item.id, 0, 0, 100, r.GetPosition(), r.GetSize(), (s & kTbsVert) ? wxSL_VERTICAL : wxSL_HORIZONTAL);
    case DialogControlKind::LinkButton: {
        wxString url = Prop(init, u"MFCLink_Url");
        wxString label = TitleText(item);
        // A link without a title shows its address, and a single space when it has neither,
        // because wxWidgets asserts on a link whose label and address are both empty. The prefix
        // is added just to an address that exists.
        if (label.empty()) label = url.empty() ? wxString(" ") : url;
        auto* link = new wxHyperlinkCtrl(host, item.id, label, url.empty() ? wxString(" ") : Prop(init, u"MFCLink_UrlPrefix") + url,
                                         r.GetPosition(), r.GetSize(), wxHL_ALIGN_LEFT | wxNO_BORDER);
        wxString tip = Prop(init, u"MFCLink_Tooltip");
        if (!tip.empty()) link->SetToolTip(tip);
        return link;
    }
    case DialogControlKind::ImageButton: {
        auto* button = new wxButton(host, item.id, TitleText(item), r.GetPosition(), r.GetSize());
        long imageId = 0;
        // ToLong fails on an empty string, so the second property is read when the first is
        // missing or not a number. A first property of 0 does convert and keeps the second from
        // being read.
        if (Prop(init, u"MFCButton_Image").ToLong(&imageId) || Prop(init, u"MFCButton_ImageID").ToLong(&imageId)) {
            // Resource numbers have 16 bits, so the range is checked before the cast; 0x10001
            // would otherwise load bitmap 1.
            wxBitmap bitmap = imageId > 0 && imageId < 0x10000 ? LoadResBitmap(uint16_t(imageId)) : wxBitmap();
            if (bitmap.IsOk()) button->SetBitmap(bitmap);
        }
        wxString tip = Prop(init, u"MFCButton_Tooltip");
        if (!tip.empty()) button->SetToolTip(tip);
        return button;
    }
    case DialogControlKind::Unknown: break;
    }
    // A class this system does not know keeps its place and id as an empty panel.
    return new wxPanel(host, item.id, r.GetPosition(), r.GetSize());
}

bool IsRadio(const DialogTemplateItem& item)
{
    // These bits mean something else in other classes, where 4 makes an edit multi-line, so the
    // result depends on the kind as well.
    uint32_t type = item.style & kBsTypeMask;
    return item.Kind() == DialogControlKind::Button && (type == kBsRadio || type == kBsAutoRadio);
}

}  // namespace

bool LoadDialogResource(uint16_t dialogId, DialogResource& out, std::string& error)
{
    // Cleared first, so a failed load leaves nothing of an earlier dialog behind. The id is set
    // even when the load fails.
    out = DialogResource();
    out.id = dialogId;
    std::vector<uint8_t> bytes;
    if (!LoadResourceData(kResourceDialog, dialogId, bytes)) {
        error = "the library has no dialog " + std::to_string(dialogId);
        return false;
    }
    // Without a readable template there is no dialog, so this failure is passed on with its
    // reason.
    if (!ParseDialogTemplate(bytes, out.dialogTemplate, error)) return false;
    // Damaged initialisation data only loses the initial lists.
    std::string ignored;
    // Missing initial data is no error and leaves the list empty. If parsing fails, whatever it
    // had already put into the list is dropped, so no half-filled lists appear.
    if (LoadResourceData(kResourceDialogInit, dialogId, bytes) && !ParseDialogInit(bytes, out.initData, ignored))
        out.initData.clear();
    return true;
}

wxFont DialogFont(const DialogTemplate& t)
{
    // Starts from the desktop's font and takes size, weight and slant from the template, but not
    // its typeface.
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // A size outside 1 to 71 is ignored and the desktop's size stays.
    if (t.hasFont && t.pointSize > 0 && t.pointSize < 72) font.SetPointSize(t.pointSize);
    if (t.weight >= 600) font.SetWeight(wxFONTWEIGHT_BOLD);
    if (t.italic) font.SetStyle(wxFONTSTYLE_ITALIC);
    return font;
}

CDialogUnits::CDialogUnits(wxWindow* window, const wxFont& font)
{
    int w = 0, h = 0;
    // Measures with the given font, not with the one the window has at present.
    window->GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &w, &h, nullptr, nullptr, &font);
    if (w > 0 && h > 0) {
        // The 52 letters divided by 26 give twice the average width; adding 1 before halving
        // rounds it. A width of 390 gives 15, then 16 / 2 = 8 for an average of 7.5. Should the
        // measurement give nothing, the base units keep their initial values.
        m_baseX = (w / 26 + 1) / 2;
        m_baseY = h;
    }
}

wxRect CDialogUnits::Rect(int x, int y, int cx, int cy) const
{
    // Both edges are converted and the size is their difference. A control at x 10 with width 7
    // ends at X(17), exactly where a neighbour at 17 begins; converting the width by itself could
    // leave a gap of a pixel from rounding.
    int left = X(x), top = Y(y);
    return wxRect(left, top, X(x + cx) - left, Y(y + cy) - top);
}

int BuildDialogControls(wxWindow* host, const DialogResource& resource)
{
    const DialogTemplate& t = resource.dialogTemplate;
    wxFont font = DialogFont(t);
    // Set before any control is created, because children take over the font of their parent at
    // creation.
    host->SetFont(font);
    CDialogUnits units(host, font);

    std::map<int, ControlInit> inits;
    for (const auto& record : resource.initData) {
        // Several records may name one control; they gather in one entry. Records with the first
        // two message numbers below add an item each, one with the third replaces the properties,
        // and other messages are passed over.
        ControlInit& init = inits[record.control];
        if (record.message == 0x0403 || record.message == 0x0180)
            init.items.push_back(ToWx(DecodeResourceText8(record.data)));
        else if (record.message == 0x037C)
            init.properties = ParseControlProperties(DecodeResourceText8(record.data));
    }

    int defaultId = 0;
    // The counter rises at each item with the group bit, radio button or not. With the bit on the
    // first of three radio buttons, all three fall in group 1 and the first alone opens it; a
    // later item with the bit makes it 2, and the next radio button opens a new group. Starting
    // from -1 lets the first radio button open a group even if no bit came before.
    int group = 0, lastRadioGroup = -1;
    // A named local, so it lives through the whole loop and covers both creating and measuring the
    // controls.
    CCompactStyleScope compact;
    for (const auto& item : t.items) {
        if (item.style & ws::kGroup) ++group;
        bool radioGroupStart = false;
        if (IsRadio(item)) {
            radioGroupStart = group != lastRadioGroup;
            lastRadioGroup = group;
        }
        auto found = inits.find(item.id);
        wxRect r = units.Rect(item.x, item.y, item.cx, item.cy);
        // wxWidgets refuses window ids from 0x7FFF up at creation; the All button has 33109.
        DialogTemplateItem creation = item;
        if (item.id >= 0x7FFF) creation.id = 0x7FFE;
        // The pointer into the map stays good during the call, as the map is not changed once the
        // loop has begun.
        wxWindow* control =
            CreateControl(host, creation, r, radioGroupStart, found == inits.end() ? nullptr : &found->second);
        // The real id has to be back before the dialog uses the control, since CDataExchange finds
        // controls by comparing ids.
        if (item.id >= 0x7FFF) control->SetId(item.id);
        ApplyCompactStyle(control);
        // A combo's template height is that of its drop-down list: the combo itself takes GTK's compact
        // height. The date field is a composite of our own and knows its height itself.
        if (dynamic_cast<wxChoice*>(control) || (dynamic_cast<wxComboBox*>(control) && !control->HasFlag(wxCB_SIMPLE))) {
            // The width stays that of the template; the height alone is replaced.
            control->SetSize(r.width, CompactMinimumSize(control).y);
        } else if (dynamic_cast<CDateCtrl*>(control)) {
            // The best size is cached and may date from before the compact style was applied, so
            // it is dropped before asking again.
            control->InvalidateBestSize();
            control->SetSize(r.width, control->GetBestSize().y);
        }
        // Hidden and disabled are the states to set, as a new control starts out shown and
        // enabled.
        if (!(item.style & ws::kVisible)) control->Hide();
        if (item.style & ws::kDisabled) control->Disable();
        if (item.Kind() == DialogControlKind::Button) {
            uint32_t type = item.style & kBsTypeMask;
            // The first default button in template order wins and later ones are ignored. The cast
            // below holds because CreateButtonOfType makes a wxButton for both of these types; a
            // type added here must do the same.
            if ((type == kBsDefPush || type == kBsDefSplit) && defaultId == 0) {
                defaultId = item.id;
                static_cast<wxButton*>(control)->SetDefault();
            }
        }
    }
    // The template's size is that of the area inside the frame, so it is set as the client size.
    host->SetClientSize(units.X(t.cx), units.Y(t.cy));
    // A dialog without a default button answers 1, and so does one whose default button has the id
    // 0.
    return defaultId ? defaultId : 1;
}
