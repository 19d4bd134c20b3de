#pragma once
// The picture document in the program's document manager: the wx document around the wx-free model, its
// view with the tab in the main frame's document area (the picture view's window inside), the commands of a
// picture tab, and the template that the application registers at start-up.
#include <memory>

#include <wx/docview.h>

#include "pictures/document/PelioDoc.h"

class CPelioApp;
class CPelioView;
class CPictureDocCommands;
class CProgramPictureDocHost;

class CPelioDocument : public wxDocument {
 public:
  CPelioDocument();
  ~CPelioDocument() override;

  bool OnOpenDocument(const wxString& filename) override;
  bool OnNewDocument() override;
  bool OnSaveDocument(const wxString& filename) override;
  bool Save() override;
  bool SaveAs() override;
  bool IsModified() const override;
  void Modify(bool modified) override;
  // The question on closing a modified picture; Yes saves through the save rules.
  bool OnSaveModified() override;

  CPelioDoc& Model() { return *m_doc; }
  // Passes a hint to every view of this document.
  void NotifyViews(int hint);

 private:
  // After a save the model may have a new deposit path: the document's name follows it.
  bool TakeModelName(bool saved);

  std::unique_ptr<CProgramPictureDocHost> m_host;
  std::unique_ptr<CPelioDoc> m_doc;
  wxDECLARE_DYNAMIC_CLASS(CPelioDocument);
};

class CPelioDocView : public wxView {
 public:
  CPelioDocView();
  ~CPelioDocView() override;
  bool OnCreate(wxDocument* doc, long flags) override;
  void OnDraw(wxDC*) override {}
  void OnUpdate(wxView* sender, wxObject* hint) override;
  bool OnClose(bool deleteWindow) override;

  // The document's hints (UpdateHint values).
  void OnHint(int hint);
  // Its tab is in front now: the status bar and the properties pane describe its picture.
  void CameForward();
  // The picture view's window in the tab.
  CPelioView* Window() const { return m_window; }

 private:
  void BindCommands();
  CPelioDoc& Doc();

  CPelioView* m_window = nullptr;
  std::unique_ptr<CPictureDocCommands> m_commands;
  wxDECLARE_DYNAMIC_CLASS(CPelioDocView);
};

// Registers the picture template with the application's document manager (at each start-up).
void RegisterPictureDocTemplate(CPelioApp& app);
