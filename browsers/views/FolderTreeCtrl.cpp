/*
 * Mirrors a FolderTreeModel in a tree control. Each item carries the index of its model node and
 * m_items maps that index back to the item, so lookups work both ways without reading labels,
 * which may hold more than the folder's name. Fill throws away the items, rebuilds the model and
 * recreates the items from it, then has SelectPath move the highlight. Indexes and item ids
 * obtained before a Fill are void after it. Activation and renaming leave through the two
 * callbacks; an accepted rename does not touch the model, which keeps the old path until the next
 * Fill.
 */
#include "browsers/views/FolderTreeCtrl.h"

#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "platform/wx/ImageBuilder.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {

constexpr int kFolderClosedImage = 0, kFolderOpenImage = 1;

// The tree owns this data and deletes it with its item, so Fill allocates one for each item and
// frees none.
class FolderNodeData : public wxTreeItemData {
public:
    explicit FolderNodeData(int node) : m_node(node) {}
    int m_node;
};

}  // namespace

CFolderTreeCtrl::CFolderTreeCtrl(wxWindow* parent, wxWindowID id, bool hiColorIcons, long style,
                                 const wxPoint& position, const wxSize& size)
    : wxTreeCtrl(parent, id, position, size, style)
{
    LoadImages(hiColorIcons);
    Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& event) {
        int node = NodeOf(event.GetItem());
        if (node >= 0 && m_onActivate) m_onActivate(m_model.Node(node).path);
    });
    // Without a rename callback the events go on to whoever else edits this tree's labels.
    Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, [this](wxTreeEvent& event) {
        if (!m_onRename) {
            event.Skip();
            return;
        }
        const std::u16string path = PathOf(event.GetItem());
        if (path.empty() || ArchiveFileSystem::IsRootPath(path)) event.Veto();
    });
    Bind(wxEVT_TREE_END_LABEL_EDIT, &CFolderTreeCtrl::OnEndLabelEdit, this);
}

void CFolderTreeCtrl::OnEndLabelEdit(wxTreeEvent& event)
{
    if (!m_onRename) {
        event.Skip();
        return;
    }
    if (event.IsEditCancelled()) return;
    const std::u16string name = FromWx(event.GetLabel());
    const std::u16string path = PathOf(event.GetItem());
    // The callback stands last, so it runs only for a real change: for "\A\B\" the current name is
    // "B", and typing "B" again is vetoed without a rename. Without a veto the control keeps the
    // typed label.
    if (name.empty() || path.empty() || ArchiveFileSystem::IsRootPath(path) ||
        name == FileNamePart(StripTrailingSeparators(path)) || !m_onRename(path, name))
        event.Veto();
}

void CFolderTreeCtrl::LoadImages(bool hiColorIcons)
{
    // A strip of 16-pixel images side by side, whose order must match kFolderClosedImage and
    // kFolderOpenImage. If it does not load, the tree works without icons.
    wxBitmap strip = LoadResBitmap(hiColorIcons ? IDB_FOLDER_TREE_HC : IDB_FOLDER_TREE, true);
    if (!strip.IsOk()) return;
    m_images.Create(16, strip.GetHeight(), true, 2);
    for (const wxBitmap& image : SplitImageStrip(strip, 16)) m_images.Add(image);
    // SetImageList does not take ownership, unlike AssignImageList, hence the member.
    SetImageList(&m_images);
}

int CFolderTreeCtrl::NodeOf(const wxTreeItemId& item) const
{
    // Returns -1 for an invalid item, which must not reach GetItemData. The cast holds because
    // Fill attaches a FolderNodeData to the items it creates.
    if (!item.IsOk()) return -1;
    auto* data = static_cast<FolderNodeData*>(GetItemData(item));
    return data ? data->m_node : -1;
}

void CFolderTreeCtrl::Fill(ArchiveFileSystem* fs)
{
    Fill(fs, fs ? std::u16string_view(fs->currentFolder) : std::u16string_view());
}

void CFolderTreeCtrl::Fill(ArchiveFileSystem* fs, std::u16string_view current)
{
    Freeze();
    DeleteAllItems();
    m_items.clear();
    // SelectPath first resets the old highlight, so an id of a deleted item must not survive here.
    m_highlighted = wxTreeItemId();
    m_model.Rebuild(fs);
    if (!m_model.Empty()) {
        m_items.resize(m_model.Size());
        m_items[0] = AddRoot("\\", kFolderClosedImage, kFolderClosedImage, new FolderNodeData(0));
        MarkIfDamaged(0);
        // Parents come before their children in the model, in any order the children were sorted to.
        std::vector<int> pending{0};
        // An explicit stack instead of recursion. A node is pushed only once its item exists, so
        // its children find their parent in m_items. Siblings are appended in one pass and keep
        // the model's order, though the last one's subtree is filled first.
        while (!pending.empty()) {
            int node = pending.back();
            pending.pop_back();
            for (int child : m_model.Node(node).children) {
                m_items[size_t(child)] = AppendItem(m_items[size_t(node)], ToWx(m_model.Node(child).label),
                                                    kFolderClosedImage, kFolderClosedImage, new FolderNodeData(child));
                MarkIfDamaged(child);
                pending.push_back(child);
            }
        }
        if (m_model.Find(current) >= 0) SelectPath(current);
    }
    Thaw();
}

void CFolderTreeCtrl::MarkIfDamaged(int node)
{
    // Shown empty, a folder whose listing cannot be read would look as if its content were gone.
    const FolderTreeNode& folder = m_model.Node(node);
    if (!folder.damaged) return;
    const wxTreeItemId item = m_items[size_t(node)];
    SetItemText(item, FormatResString(IDS_FOLDER_LISTING_DAMAGED, {WxArg(ToWx(folder.label))}));
    SetItemTextColour(item, *wxRED);
}

bool CFolderTreeCtrl::SelectPath(std::u16string_view path)
{
    // The old highlight goes first, so selecting the same node again still ends highlighted.
    if (m_highlighted.IsOk()) {
        SetItemBold(m_highlighted, false);
        SetItemImage(m_highlighted, kFolderClosedImage);
        SetItemImage(m_highlighted, kFolderClosedImage, wxTreeItemIcon_Selected);
    }
    int node = m_model.SetCurrent(path);
    if (node < 0) {
        m_highlighted = wxTreeItemId();
        UnselectAll();
        return false;
    }
    wxTreeItemId item = m_items[size_t(node)];
    SetItemBold(item, true);
    SetItemImage(item, kFolderOpenImage);
    // A selected item uses its own image slot; set only the normal one and the current folder
    // would look closed while selected.
    SetItemImage(item, kFolderOpenImage, wxTreeItemIcon_Selected);
    EnsureVisible(item);
    SelectItem(item);
    Expand(item);
    m_highlighted = item;
    return true;
}

std::u16string CFolderTreeCtrl::SelectedPath() const
{
    return PathOf(GetSelection());
}

std::u16string CFolderTreeCtrl::PathOf(const wxTreeItemId& item) const
{
    int node = NodeOf(item);
    return node < 0 ? std::u16string() : m_model.Node(node).path;
}

wxTreeItemId CFolderTreeCtrl::ItemOf(std::u16string_view path) const
{
    int node = m_model.Find(path);
    return node < 0 ? wxTreeItemId() : m_items[size_t(node)];
}

std::u16string CFolderTreeCtrl::PathAt(const wxPoint& point) const
{
    int flags = 0;
    wxTreeItemId item = HitTest(point, flags);
    // Only the icon and the label count as the node; the indent, the expand button and the space
    // beside the label give "".
    if (!(flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL))) return {};
    int node = NodeOf(item);
    return node < 0 ? std::u16string() : m_model.Node(node).path;
}
