/*
 * Builds a wxTreeCtrl from a flat vector of nodes and keeps m_nodes and m_items parallel, so that
 * index i names the same node in both. Each tree item carries that index as its data, which is how
 * PathOf gets from an item back to a path. Fill replaces everything, restoring the selection by
 * path; Highlight then marks the current node, so it has to be called again after a fill.
 */
#include "browsers/tags/views/LabelTreeCtrl.h"

#include "app/shell/RenamedPath.h"
#include "platform/wx/ImageBuilder.h"
#include "platform/wx/ResourceText.h"

namespace {

constexpr int kLabelClosedImage = 0, kLabelOpenImage = 1;

// Holds an index into m_nodes, valid until the next Fill; the tree deletes it together with its
// item.
class LabelNodeData : public wxTreeItemData {
public:
    explicit LabelNodeData(int node) : m_node(node) {}
    int m_node;
};

}  // namespace

CLabelTreeCtrl::CLabelTreeCtrl(wxWindow* parent, uint16_t imageStripId)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxTR_EDIT_LABELS | wxBORDER_NONE)
{
    wxBitmap strip = LoadResBitmap(imageStripId, true);
    if (strip.IsOk()) {
        m_images.Create(16, strip.GetHeight(), true, 2);
        for (const wxBitmap& image : SplitImageStrip(strip, 16)) m_images.Add(image);
        SetImageList(&m_images);
    }
    Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& event) {
        if (m_onActivate && event.GetItem().IsOk()) m_onActivate(PathOf(event.GetItem()));
    });
}

void CLabelTreeCtrl::Fill(const std::vector<FolderTreeNode>& nodes)
{
    // The selection survives a rebuild: the item lists follow it.
    bool hadSelection = false;
    std::u16string selected = SelectedPath(&hadSelection);
    // Renames are applied in the order they were made, so they chain: after A to B and B to C, a
    // selection on A ends at C. They are then cleared so that a later fill does not apply them
    // twice.
    for (const auto& [from, to] : m_renamed)
        if (std::optional<std::u16string> moved = PathAfterRename(selected, from, to)) selected = *moved;
    m_renamed.clear();
    Freeze();
    DeleteAllItems();
    m_nodes = nodes;
    m_items.assign(m_nodes.size(), wxTreeItemId());
    // DeleteAllItems has invalidated the old id, and Highlight would otherwise touch a dead item.
    m_highlighted = wxTreeItemId();
    if (!m_nodes.empty()) {
        m_items[0] = AddRoot(ToWx(m_nodes[0].label), kLabelClosedImage, kLabelClosedImage, new LabelNodeData(0));
        // An explicit stack replaces recursion. A node is pushed only after its own item exists,
        // so its children find a valid parent; siblings keep the model's order because one loop
        // appends them all.
        std::vector<int> pending{0};
        while (!pending.empty()) {
            const int node = pending.back();
            pending.pop_back();
            for (int child : m_nodes[size_t(node)].children) {
                m_items[size_t(child)] = AppendItem(m_items[size_t(node)], ToWx(m_nodes[size_t(child)].label),
                                                    kLabelClosedImage, kLabelClosedImage, new LabelNodeData(child));
                pending.push_back(child);
            }
        }
        Expand(m_items[0]);
        // Selects nothing if nothing was selected before: an empty `selected` could otherwise
        // match a root without a path.
        for (size_t i = 0; hadSelection && i < m_nodes.size(); ++i)
            if (m_nodes[i].path == selected) SelectItem(m_items[i]);
    }
    Thaw();
}

// Takes the mark off the old node first, so a path that is not found leaves no node marked.
bool CLabelTreeCtrl::Highlight(std::u16string_view path,
                               const std::function<bool(std::u16string_view, std::u16string_view)>& same)
{
    if (m_highlighted.IsOk()) {
        SetItemBold(m_highlighted, false);
        SetItemImage(m_highlighted, kLabelClosedImage);
        SetItemImage(m_highlighted, kLabelClosedImage, wxTreeItemIcon_Selected);
        m_highlighted = wxTreeItemId();
    }
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        // A node without a path can never be current, whatever `same` would say.
        if (m_nodes[i].path.empty() || !same(m_nodes[i].path, path)) continue;
        const wxTreeItemId item = m_items[i];
        SetItemBold(item, true);
        SetItemImage(item, kLabelOpenImage);
        SetItemImage(item, kLabelOpenImage, wxTreeItemIcon_Selected);
        EnsureVisible(item);
        m_highlighted = item;
        return true;
    }
    return false;
}

void CLabelTreeCtrl::ShowMade(std::u16string_view path,
                              const std::function<bool(std::u16string_view, std::u16string_view)>& same)
{
    if (Highlight(path, same)) SelectItem(m_highlighted);
    SetFocus();
}

std::u16string CLabelTreeCtrl::PathOf(const wxTreeItemId& item) const
{
    if (!item.IsOk()) return {};
    auto* data = static_cast<LabelNodeData*>(GetItemData(item));
    return data ? m_nodes[size_t(data->m_node)].path : std::u16string();
}

std::u16string CLabelTreeCtrl::SelectedPath(bool* selected) const
{
    const wxTreeItemId item = GetSelection();
    if (selected) *selected = item.IsOk();
    return PathOf(item);
}

bool CLabelTreeCtrl::RootSelected() const
{
    return GetSelection().IsOk() && !m_items.empty() && GetSelection() == m_items[0];
}

std::u16string CLabelTreeCtrl::PathAt(const wxPoint& point, bool& onNode) const
{
    int flags = 0;
    const wxTreeItemId item = HitTest(point, flags);
    // The expand button, the indent and the space beside the label do not count as the node.
    onNode = item.IsOk() && (flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL));
    return onNode ? PathOf(item) : std::u16string();
}

void CLabelTreeCtrl::ShowCut(bool cut)
{
    // wxNullColour gives the item back the control's default text colour.
    if (GetSelection().IsOk()) SetItemTextColour(GetSelection(), cut ? *wxLIGHT_GREY : wxNullColour);
}
