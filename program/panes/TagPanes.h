// The tag, tag item, category and category item panes: made after the folder and deposit panes, registered
// as the frame's pane content, as broadcast views and with the command router.
#pragma once

class CPelioApp;
class CMainFrame;
class CBrowseCommandRouter;

void CreateTagPanes(CPelioApp& app, CMainFrame& frame, CBrowseCommandRouter* router);
