// Message boxes in the application's name: the text, the buttons and icon of
// the type (MB_OK, MB_YESNO, …, MB_ICON…, MB_DEFBUTTON…), and the button
// chosen (IDOK, IDYES, …).
#pragma once

#include "windef.h"
#include "winuser.h"

int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The prompt is string nIDPrompt (an empty message when there is none); a
// help context of -1 stands for nIDPrompt.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = UINT(-1));

// The box itself, over the main window, with the given caption; what
// CWinApp::DoMessageBox shows.
int AfxShowMessageBox(LPCTSTR lpszText, UINT nType, LPCTSTR lpszCaption);
