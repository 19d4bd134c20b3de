// What the properties pane reaches of the running program: the open archive, whether it may be written now,
// and the message box. Owned by the pane's window, so it outlives the pane's last write-back.
#pragma once

#include <string>

#include <wx/clntdata.h>

#include "pictures/properties/PropertiesModel.h"

class CPelioApp;
class CMainFrame;
class CPropertiesPane;

class CPropertiesPaneHost : public IPropertiesHost, public wxClientData {
public:
    explicit CPropertiesPaneHost(CPelioApp& app) : m_app(app) {}

    ArchiveFileSystem* Archive() override;
    bool CanWriteArchive() override;
    void ShowMessage(const std::u16string& text) override;
    bool RecordWrittenDeposit(std::u16string_view path) override;
    void XmpEdited() override;
    bool ReadLater(std::function<void(bool unchanged)> step) override;

private:
    CPelioApp& m_app;
};

// Makes the pane in the frame's properties dock, with its host.
CPropertiesPane* CreatePropertiesPane(CPelioApp& app, CMainFrame& frame);
