#pragma once
// What the three modeless find dialogs have in common: the find text, the four match options, the buttons
// Find All (also Enter), Find Next, Find Previous and Close, and the find frame behind them. Close destroys
// the window, so the next command builds a fresh dialog.
#include "pictures/findwx/FindDialogControls.h"
#include "pictures/findwx/FindFrame.h"
#include "platform/wx/ResourceDialog.h"

class CFindDialog : public CResourceDialog {
 public:
  CFindDialog(uint16_t templateId, IFindHost& host, COutputWnd::Tab tab, CFindFrame::Collect collect);

  wxString m_strFind;
  FindOptionFlags m_options;

  CFindFrame& Frame() { return m_frame; }

 protected:
  // Edit 1087 and the option boxes; the dialog adds its own controls.
  void DoDataExchange(CDataExchange& dx) override;
  // The dialog's own choices on top of the text and options that `query` holds.
  virtual void AddToQuery(FindQuery& query) {}
  void OnOK() override;
  void OnCancel() override { Destroy(); }
  void OnCommand(int controlId) override;

 private:
  FindQuery ReadQuery();

  CFindFrame m_frame;
};
