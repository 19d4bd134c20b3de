// The properties pane's window over a real archive: the five grids filled from a photo, and an XMP edit
// made in the grid reaching the sidecar when another deposit is shown.
#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include <exempi/xmp.h>
#include <gtk/gtk.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/propgrid/manager.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"
#include "engine/base/WideString.h"
#include "app/sidecar/XmpSidecar.h"
#include "pictures/propertieswx/PropertiesPane.h"
#include "platform/wx/ResourceText.h"
#include "tests/app/sidecar/EditHistorySidecar.h"
#include "tests/app/support/ScreenInput.h"
#include "tests/app/support/ScreenShot.h"
#include "tests/app/support/WaitLimit.h"
#include "tests/app/support/WxLibraryEnvironment.h"

namespace {
// Registration has to happen before gtest starts running tests, so it hangs on the initialiser of
// a namespace constant. gtest takes ownership of the environment object, so nothing here deletes
// it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WxLibraryEnvironment);

// The pane's view of its owner. The archive is borrowed from the test's own local and stays null
// in tests that show no deposit. Messages are collected instead of shown, so a test can assert
// that a whole scenario raised none.
struct Host : IPropertiesHost {
  ArchiveFileSystem* fs = nullptr;
  std::vector<std::u16string> messages;
  ArchiveFileSystem* Archive() override { return fs; }
  bool CanWriteArchive() override { return true; }
  void ShowMessage(const std::u16string& text) override { messages.push_back(text); }
};

// The test body occupies the UI thread, so work queued with CallAfter and idle-time work run only
// when pumped. Several rounds are made because handling one event can queue another. Input from
// the X server is not read here; tests that need it yield or use RunUntil.
void Pump() {
  for (int i = 0; i < 5; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
}

// The grid row whose label is `label`, or null.
wxPGProperty* RowByLabel(wxPropertyGridManager* grid, const wxString& label) {
  // A group heading can carry the same text as a row, so categories are passed over. If a label
  // occurs more than once, the first row in iteration order is returned.
  for (wxPropertyGridIterator it = grid->GetGrid()->GetIterator(); !it.AtEnd(); ++it)
    if ((*it)->GetLabel() == label && !(*it)->IsCategory()) return *it;
  return nullptr;
}
// Searches the widget tree depth first, since the handle wx gives for a toolbar may be a container
// around the real GtkToolbar. Returns null when the subtree holds none.
GtkToolbar* FindGtkToolbar(GtkWidget* widget) {
  if (GTK_IS_TOOLBAR(widget)) return GTK_TOOLBAR(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  // GTK hands over a newly allocated list whose nodes the caller frees; the child widgets in it
  // still belong to the container. The loop stops at the first find but falls through to the free.
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkToolbar* found = nullptr;
  for (GList* it = children; it && !found; it = it->next) found = FindGtkToolbar(GTK_WIDGET(it->data));
  g_list_free(children);
  return found;
}

// The deposit info points straight into the caller's string, so the bytes must stay alive and
// unchanged until AddFile returns.
void AddBytes(ArchiveFileSystem& fs, const char16_t* name, const std::string& bytes) {
  DepositInfo info;
  info.path = name;
  info.data = reinterpret_cast<const uint8_t*>(bytes.data());
  info.size = bytes.size();
  info.attributes = 0x20;
  // A fatal assertion returns only from this helper, which is why callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  ASSERT_TRUE(fs.AddFile(info, std::u16string_view(u"\\")));
}

// Stores the disk file's bytes under each name in the archive's root.
void AddCopies(ArchiveFileSystem& fs, const std::string& file, std::initializer_list<const char16_t*> names) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  for (const char16_t* name : names) ASSERT_NO_FATAL_FAILURE(AddBytes(fs, name, bytes));
}

// The screen point at the middle of the pane's toolbar button `index`, as GTK placed it.
wxPoint ToolCentre(wxWindow* pane, int index) {
  // Only direct children are looked at, and the first one with a GTK toolbar decides; an index
  // past its last button falls out to the failure below.
  for (wxWindow* child : pane->GetChildren()) {
    auto* toolbar = dynamic_cast<wxToolBar*>(child);
    GtkToolbar* gtk = toolbar ? FindGtkToolbar(toolbar->GetHandle()) : nullptr;
    if (!gtk) continue;
    GtkToolItem* item = gtk_toolbar_get_nth_item(gtk, index);
    if (!item) break;
    GtkAllocation at;
    gtk_widget_get_allocation(GTK_WIDGET(item), &at);
    int x = 0, y = 0;
    // The allocation is relative to the item's GdkWindow, so that window's origin on the screen is
    // added. With an origin of (100, 200) and an allocation of 32 x 30 at (34, 0), the centre is
    // (150, 215).
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(item)), &x, &y);
    return {x + at.x + at.width / 2, y + at.y + at.height / 2};
  }
  // The function returns a value, so it can record only a non-fatal failure. The default point (0,
  // 0) then tells the caller that no button was found.
  ADD_FAILURE() << "no toolbar button " << index;
  return {};
}

// Sends a real pointer click through the X server, so the button's own handling runs. The result
// means only that the tool ran; the pane reacts later, and callers wait for the effect.
bool Click(wxPoint at) {
  return Xdotool("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
}
}  // namespace

TEST(PropertiesPaneTest, APhotoFillsTheGridsAndAGridEditReachesTheSidecar) {
  ASSERT_TRUE(xmp_init());
  // mkdtemp writes the unique name over the X characters in place, so this has to be a writable
  // array and not a pointer to a literal.
  char pattern[] = "/tmp/cofrix-pane-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string photo = dir + "/photo.jpg";
  // The values written here are the ones expected in the grids below. The && makes the status
  // nonzero if either tool fails, and the two Keywords arguments build a list of two entries
  // rather than replacing one another.
  ASSERT_EQ(std::system(("convert -size 320x240 gradient:blue-white '" + photo + "' && exiftool -q -q -overwrite_original "
                         "-Make=NIKON -ExposureTime=1/250 -FNumber=2.8 '-GPSLatitude=51 30 26.46' -GPSLatitudeRef=N "
                         "'-GPSLongitude=0 7 39.93' -GPSLongitudeRef=W -GPSAltitude=35.5 -IPTC:Keywords=London "
                         "-IPTC:Keywords=Bridge '" + photo + "'").c_str()),
            0);
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Create(Utf8ToUtf16(dir + "/p.cxa"), kDefaultArchiveSize));
  // Both names hold the same photo bytes; the second exists so that the selection can move away
  // from the first and back.
  ASSERT_NO_FATAL_FAILURE(AddCopies(fs, photo, {u"photo.jpg", u"other.txt"}));
  Host host;
  host.fs = &fs;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "properties", wxDefaultPosition, wxSize(520, 760));
  // The frame owns the pane as its child window, so destroying the frame is enough. The pane keeps
  // using the host, which therefore has to live until the frame is really gone.
  auto* pane = new CPropertiesPane(frame, host);
  frame->Show();
  Pump();
  pane->SelectDeposit(u"\\photo.jpg");
  Pump();
  EXPECT_EQ(RowByLabel(pane->Grid(PropertyTab::kExif), "make")->GetValueAsString(), "NIKON");
  // The two escaped bytes are the degree sign in UTF-8; FromUTF8 keeps the comparison independent
  // of the locale.
  EXPECT_EQ(RowByLabel(pane->Grid(PropertyTab::kGps), "Latitude")->GetValueAsString(), wxString::FromUTF8("51\xc2\xb0 30' 26.46\""));
  EXPECT_EQ(RowByLabel(pane->Grid(PropertyTab::kIptc), "Keywords")->GetValueAsString(), "London; Bridge");
  // The grids are pages of the notebook, so any grid's parent leads to it. The cast gives null if
  // that nesting changes, and the assertion stops the test before the pointer is used.
  auto* tabs = dynamic_cast<wxNotebook*>(pane->Grid(PropertyTab::kFile)->GetParent());
  ASSERT_NE(tabs, nullptr);
  for (int t = 0; t < kPropertyTabCount; ++t) {
    tabs->SetSelection(t);
    SaveScreenShot(("properties-tab-" + std::to_string(t)).c_str());
  }
  // The edit as the grid reports it when the user ends typing.
  wxPropertyGridManager* xmp = pane->Grid(PropertyTab::kXmp);
  wxPGProperty* title = RowByLabel(xmp, "Title");
  ASSERT_NE(title, nullptr);
  // Unlike SetPropertyValue, this call acts as if the value came from an editor and sends the
  // change event. The accented letter also carries non-ASCII text through the round trip.
  xmp->GetGrid()->ChangePropertyValue(title, wxString::FromUTF8("Tower Bridge \xc3\xa0 London"));
  Pump();
  // Until the selection changes, the edit is pending in the model.
  EXPECT_TRUE(pane->Model().XmpModified());
  pane->SelectDeposit(u"\\other.txt");
  Pump();
  // An empty title here shows that the edit stayed with its own deposit. The row is looked up
  // again after each selection, because a new deposit may replace the rows and leave the old
  // pointer dangling.
  EXPECT_EQ(RowByLabel(xmp, "Title")->GetValueAsString(), "");
  pane->SelectDeposit(u"\\photo.jpg");
  Pump();
  EXPECT_EQ(RowByLabel(xmp, "Title")->GetValueAsString(), wxString::FromUTF8("Tower Bridge \xc3\xa0 London"));
  EXPECT_TRUE(host.messages.empty());
  // Destroying a top-level window only schedules it; the deletion happens during idle processing.
  // Pumping before the archive is closed makes sure that the pane no longer exists when its
  // archive goes away.
  frame->Destroy();
  Pump();
  fs.Close();
  std::filesystem::remove_all(dir);
  xmp_terminate();
}

TEST(PropertiesPaneTest, TheGridsFollowTheDesktopFontWhenItChanges) {
  Host host;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "properties", wxDefaultPosition, wxSize(520, 760));
  auto* pane = new CPropertiesPane(frame, host);
  frame->Show();
  Pump();
  GtkSettings* settings = gtk_settings_get_default();
  gchar* before = nullptr;
  // g_object_get returns a fresh copy of the string, which is freed only after it has been used to
  // restore the setting. The settings object is shared by the whole process, so later tests would
  // otherwise inherit the last font.
  g_object_get(settings, "gtk-font-name", &before, nullptr);
  // The second case undoes the bold and italic of the first, so a grid that picks up new
  // attributes but never drops old ones fails.
  const struct {
    const char* setting;
    int points;
    wxFontWeight weight;
    wxFontStyle style;
  } kCases[] = {{"Sans Bold Italic 15", 15, wxFONTWEIGHT_BOLD, wxFONTSTYLE_ITALIC},
                {"Serif 8", 8, wxFONTWEIGHT_NORMAL, wxFONTSTYLE_NORMAL}};
  for (const auto& c : kCases) {
    g_object_set(settings, "gtk-font-name", c.setting, nullptr);
    // Yield lets GTK deliver the setting's change, and Pump then handles what wx queued in answer.
    // The rounds repeat because one step can lead to the next.
    for (int i = 0; i < 4; ++i) wxTheApp->Yield(true), Pump();
    // Every tab is checked, including those not on display, as a hidden grid must not keep the old
    // font until it is opened.
    for (int t = 0; t < kPropertyTabCount; ++t) {
      const wxFont font = pane->Grid(PropertyTab(t))->GetGrid()->GetFont();
      EXPECT_EQ(font.GetPointSize(), c.points) << c.setting << " tab " << t;
      EXPECT_EQ(font.GetWeight(), c.weight) << c.setting << " tab " << t;
      EXPECT_EQ(font.GetStyle(), c.style) << c.setting << " tab " << t;
    }
  }
  g_object_set(settings, "gtk-font-name", before, nullptr);
  g_free(before);
  frame->Destroy();
  Pump();
}

// The click shows the other tabs at once; the XMP grid fills, editable, when the parse beside the UI thread
// ends, which the test holds until the click has returned.
TEST(PropertiesPaneTest, TheXmpGridFillsWhenTheSidecarsParseEnds) {
  ASSERT_TRUE(xmp_init());
  char pattern[] = "/tmp/cofrix-pane-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Create(Utf8ToUtf16(dir + "/p.cxa"), kDefaultArchiveSize));
  const std::string packet =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt>"
      "<rdf:li xml:lang='x-default'>Held title</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";
  // The text file is the deposit that gets selected; the title comes from the .xmp deposit of the
  // same base name.
  ASSERT_NO_FATAL_FAILURE(AddBytes(fs, u"note.txt", "some text"));
  ASSERT_NO_FATAL_FAILURE(AddBytes(fs, u"note.xmp", packet));
  Host host;
  host.fs = &fs;
  // The gate that holds the parse: open is guarded by the mutex and announced through the
  // condition variable. The parse function captures all three by reference, so they must outlive
  // the parse.
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "properties", wxDefaultPosition, wxSize(520, 760));
  // Two functions are supplied: one posts a finished task to the UI thread with CallAfter, the
  // other waits at the gate and then runs the real packet parser. Without a pump the posted result
  // would never arrive.
  auto* pane = new CPropertiesPane(frame, host, true,
                                   MakeSidecarParseThread([](std::function<void()> task) { wxTheApp->CallAfter(task); },
                                                          [&](XmpPtr xmp, std::string_view text, XmpPacketRefusal* refusal,
                                                              XmpStandIns* standIns) {
                                                            std::unique_lock<std::mutex> lock(mutex);
                                                            // The predicate covers both a gate opened before the
                                                            // worker gets here, where no wait happens, and a
                                                            // spurious wake-up, where waiting resumes.
                                                            opened.wait(lock, [&] { return open; });
                                                            return ParseXmpPacket(xmp, text, refusal, standIns);
                                                          }));
  frame->Show();
  Pump();
  pane->SelectDeposit(u"\\note.txt");
  Pump();
  wxPropertyGridManager* xmp = pane->Grid(PropertyTab::kXmp);
  // With the parse still held, the File grid already has rows while the XMP grid has no title row,
  // so selecting a deposit did not wait for the sidecar.
  EXPECT_GT(pane->Grid(PropertyTab::kFile)->GetGrid()->GetRoot()->GetChildCount(), 0u);
  EXPECT_EQ(RowByLabel(xmp, "Title"), nullptr);
  EXPECT_TRUE(pane->Model().XmpLoading());
  {
    // Changing the flag under the mutex means that the worker cannot test it, miss the
    // notification and then sleep for good.
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
  }
  opened.notify_all();
  // The result comes back through the event queue, so waiting has to keep pumping. The deadline
  // turns a parse that never ends into a failed assertion instead of a hang.
  for (const auto until = WaitDeadline(); pane->Model().XmpLoading() && InTime(until);) {
    Pump();
    wxMilliSleep(5);
  }
  Pump();
  wxPGProperty* title = RowByLabel(xmp, "Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetValueAsString(), "Held title");
  EXPECT_FALSE(title->HasFlag(wxPG_PROP_READONLY));
  EXPECT_TRUE(host.messages.empty());
  frame->Destroy();
  Pump();
  fs.Close();
  std::filesystem::remove_all(dir);
  xmp_terminate();
}

// A raw developer's 500-step history (4,500 properties over 500 parents) shows its title in the XMP tab.
TEST(PropertiesPaneTest, ARealEditHistoryShowsItsTitle) {
  ASSERT_TRUE(xmp_init());
  char pattern[] = "/tmp/cofrix-pane-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Create(Utf8ToUtf16(dir + "/p.cxa"), kDefaultArchiveSize));
  ASSERT_NO_FATAL_FAILURE(AddBytes(fs, u"harbour.txt", "some text"));
  ASSERT_NO_FATAL_FAILURE(AddBytes(fs, u"harbour.xmp", EditHistorySidecar()));
  Host host;
  host.fs = &fs;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "properties", wxDefaultPosition, wxSize(520, 760));
  auto* pane = new CPropertiesPane(frame, host);
  frame->Show();
  Pump();
  pane->SelectDeposit(u"\\harbour.txt");
  Pump();
  wxPropertyGridManager* xmp = pane->Grid(PropertyTab::kXmp);
  auto* tabs = dynamic_cast<wxNotebook*>(xmp->GetParent());
  ASSERT_NE(tabs, nullptr);
  // The tab is brought to the front so that the screenshot shows the XMP rows.
  tabs->SetSelection(static_cast<int>(PropertyTab::kXmp));
  Pump();
  SaveScreenShot("properties-edit-history");
  wxPGProperty* title = RowByLabel(xmp, "Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetValueAsString(), kEditHistoryTitle);
  EXPECT_TRUE(host.messages.empty());
  frame->Destroy();
  Pump();
  fs.Close();
  std::filesystem::remove_all(dir);
  xmp_terminate();
}

// Sorting the XMP tab and back touches only that tab: a pending edit keeps its value and its bold mark, and the
// other tabs keep their rows as the user left them.
TEST(PropertiesPaneTest, SortingOneTabAndBackKeepsThePendingEditsAndTheOtherTabs) {
  ASSERT_TRUE(xmp_init());
  char pattern[] = "/tmp/cofrix-pane-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string photo = dir + "/photo.jpg";
  ASSERT_EQ(std::system(("convert -size 64x48 xc:gray '" + photo + "' && exiftool -q -q -overwrite_original -Make=NIKON '" +
                         photo + "'").c_str()),
            0);
  ArchiveFileSystem fs;
  ASSERT_TRUE(fs.Create(Utf8ToUtf16(dir + "/p.cxa"), kDefaultArchiveSize));
  ASSERT_NO_FATAL_FAILURE(AddCopies(fs, photo, {u"photo.jpg"}));
  Host host;
  host.fs = &fs;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "properties", wxDefaultPosition, wxSize(520, 760));
  auto* pane = new CPropertiesPane(frame, host);
  frame->Show();
  // Later steps click with the real pointer, which needs a window that is actually on the screen.
  ASSERT_TRUE(RunUntil([&] { return pane->IsShownOnScreen(); }));
  pane->SelectDeposit(u"\\photo.jpg");
  Pump();
  wxPropertyGrid* file = pane->Grid(PropertyTab::kFile)->GetGrid();
  wxPGProperty* fileGroup = file->GetFirstChild(file->GetRoot());
  ASSERT_NE(fileGroup, nullptr);
  // Collapsing a group leaves a mark that a rebuilt grid would lose. The pointer is kept as well,
  // to be compared at the end.
  file->Collapse(fileGroup);
  wxPropertyGridManager* xmp = pane->Grid(PropertyTab::kXmp);
  ASSERT_NE(RowByLabel(xmp, "Title"), nullptr);
  xmp->GetGrid()->ChangePropertyValue(RowByLabel(xmp, "Title"), "Pending");
  Pump();
  ASSERT_TRUE(pane->Model().XmpModified());
  ASSERT_TRUE(RowByLabel(xmp, "Title")->HasFlag(wxPG_PROP_MODIFIED));
  auto* tabs = dynamic_cast<wxNotebook*>(xmp->GetParent());
  ASSERT_NE(tabs, nullptr);
  tabs->SetSelection(static_cast<int>(PropertyTab::kXmp));
  Settle();
  // Settling first matters because the position is taken from GTK's current layout; the same point
  // then serves both clicks.
  const wxPoint sort = ToolCentre(pane, 1);
  ASSERT_NE(sort, wxPoint());
  ASSERT_TRUE(Click(sort));
  // The flag shows that the first click has taken effect. Clicking again before that could leave
  // it unclear which state the second wait observes.
  ASSERT_TRUE(RunUntil([&] { return xmp->GetGrid()->HasFlag(wxPG_AUTO_SORT); }));
  ASSERT_TRUE(Click(sort));
  ASSERT_TRUE(RunUntil([&] { return !xmp->GetGrid()->HasFlag(wxPG_AUTO_SORT); }));
  // Sorting may recreate the rows, so the title is looked up again instead of being held across
  // the clicks.
  wxPGProperty* title = RowByLabel(xmp, "Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetValueAsString(), "Pending");
  EXPECT_TRUE(title->HasFlag(wxPG_PROP_MODIFIED));
  EXPECT_TRUE(pane->Model().XmpModified());
  // Grouped order again: the rows follow the model's order.
  EXPECT_EQ(xmp->GetGrid()->GetFirstChild(xmp->GetGrid()->GetRoot())->GetLabel(),
            ToWx(pane->Model().Rows(PropertyTab::kXmp).front().group));
  // The same pointer and the group still collapsed show that the File grid was not refilled.
  EXPECT_EQ(file->GetFirstChild(file->GetRoot()), fileGroup);
  EXPECT_FALSE(file->GetFirstChild(file->GetRoot())->IsExpanded());
  EXPECT_TRUE(host.messages.empty());
  frame->Destroy();
  Pump();
  fs.Close();
  std::filesystem::remove_all(dir);
  xmp_terminate();
}

// Whether the pane is given the focus or Tab brings it there from the window before it, the active tab's grid
// has it, so the arrow keys move through the rows at once.
TEST(PropertiesPaneTest, TheFocusGoesToTheActiveTabsGrid) {
  Host host;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "properties", wxDefaultPosition, wxSize(520, 760));
  // A panel is used as the parent because it handles Tab traversal among its children. The text
  // control is created before the pane and so precedes it in the Tab order.
  auto* panel = new wxPanel(frame);
  auto* before = new wxTextCtrl(panel, wxID_ANY);
  auto* pane = new CPropertiesPane(panel, host);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(before, 0, wxEXPAND);
  sizer->Add(pane, 1, wxEXPAND);
  panel->SetSizer(sizer);
  frame->Show();
  ASSERT_TRUE(RunUntil([&] { return pane->IsShownOnScreen(); }));
  auto* tabs = dynamic_cast<wxNotebook*>(pane->Grid(PropertyTab::kFile)->GetParent());
  ASSERT_NE(tabs, nullptr);
  // Focus may rest on a child of the grid, such as a cell editor, so the search climbs from the
  // focused window to its ancestors.
  const auto focused = [](wxWindow* grid) {
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
      if (w == grid) return true;
    return false;
  };
  // Two different tabs show that the focus follows the selection rather than going to one fixed
  // grid.
  for (const PropertyTab tab : {PropertyTab::kExif, PropertyTab::kXmp}) {
    tabs->SetSelection(static_cast<int>(tab));
    wxWindow* grid = pane->Grid(tab)->GetGrid();
    // Focus is moved out of the pane before each attempt and the move is awaited; otherwise focus
    // left over from the previous step would satisfy the check.
    before->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == before; }));
    pane->SetFocus();
    EXPECT_TRUE(RunUntil([&] { return focused(grid); })) << "given, tab " << static_cast<int>(tab);
    before->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == before; }));
    // Modifiers still held down are released for the keystroke, as with Shift the focus would
    // travel backwards.
    ASSERT_TRUE(Xdotool("key --clearmodifiers Tab"));
    EXPECT_TRUE(RunUntil([&] { return focused(grid); })) << "by Tab, tab " << static_cast<int>(tab);
  }
  frame->Destroy();
  Pump();
}
