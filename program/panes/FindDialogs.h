#pragma once
// The find dialogs in the program: the Find, Find Picture and Find XMP commands of the main frame open them.
class CPelioApp;
class CMainFrame;

void RegisterFindDialogs(CPelioApp& app, CMainFrame& frame);
