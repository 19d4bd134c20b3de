// The category item pane's view: the current category's sub-categories (rows with attribute 0x40; a
// double-click descends) and the deposits it refers to, without the kinds the show settings hide.
#pragma once

#include "browsers/tags/views/ReferenceListView.h"

class CCategoryItemView : public CReferenceListView {
public:
    CCategoryItemView(wxWindow* parent, ShellContext& app);

    void OnUpdate(IArchiveView* sender, UpdateHint hint) override;
    void Refill() override;

    // The selected rows as category paths (sub-categories and references alike).
    std::vector<std::u16string> SelectedItemPaths() const;
    // Takes the selected items out of the category shown, after asking; the deposits stay.
    void RemoveSelected() override;
    // A sub-category under the current category, named uniquely.
    bool NewCategory();
    void Copy(bool cut) override;
    void Paste();
    void ShowProperties() override;

protected:
    void ActivateRow(size_t row) override;
    void DragSelection() override;

private:
    void BindCommands();

    std::u16string m_filledCategory;
};
