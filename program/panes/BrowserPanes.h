// The folder and deposit panes: made when the frame makes its panes, registered as the frame's pane content and
// as the views the broadcast reaches.
#pragma once

class CPelioApp;
class CMainFrame;
class CFolderView;
class CDepositView;

void CreateBrowserPanes(CPelioApp& app, CMainFrame& frame);

// The frame's views, or null while they do not exist.
CFolderView* GetFolderView(CPelioApp& app);
CDepositView* GetDepositView(CPelioApp& app);
