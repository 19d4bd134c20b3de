// The tag item pane's view: the deposits the tag selected in the tag tree refers to. It remembers the tag it
// was filled from, so remove and properties act on exactly the (folder, name) pairs shown, whatever tag is
// current; paste and drop go into the current tag.
#pragma once

#include "browsers/tags/views/ItemCopy.h"
#include "browsers/tags/views/ReferenceListView.h"
#include "engine/labels/TagStore.h"

class CTagItemView : public CReferenceListView {
public:
    CTagItemView(wxWindow* parent, ShellContext& app);

    void OnUpdate(IArchiveView* sender, UpdateHint hint) override;
    void Refill() override;

    // The tag the rows came from ("" before the first fill), and how many of its references were missing.
    const std::u16string& FilledTag() const { return m_filledTag; }
    size_t MissingReferences() const { return m_missing; }
    // The selected rows as the references they show.
    std::vector<TagItem> SelectedItems() const;
    // Takes the selected references out of the tag shown, after asking; the deposits stay.
    void RemoveSelected() override;
    // The selected references as a copy, or as a move that removes them once a paste took every one.
    void Copy(bool cut) override;
    void Paste();
    void ShowProperties() override;

protected:
    void DragSelection() override;

private:
    void BindCommands();
    // The selection as a transfer; `removeOnMove` takes the references out of their tag after a move.
    ItemCopyRequest SelectionRequest(bool removeOnMove) const;

    std::u16string m_filledTag;
    size_t m_missing = 0;
};
