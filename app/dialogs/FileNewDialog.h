// The new-document chooser (template 160): four document kinds; only "Picture files" makes a document.
#pragma once

#include "platform/wx/ResourceDialog.h"

class CFileNewDialog : public CResourceDialog {
public:
    static constexpr uint16_t IDD = 160;
    static constexpr int kPictureFiles = 3;
    explicit CFileNewDialog(wxWindow* parent = nullptr) : CResourceDialog(IDD, parent) {}

    int m_nSelection = -1;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
};
