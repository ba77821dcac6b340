// The program's entry into the class library: runs the application and
// returns its exit code.
#pragma once

#include "windef.h"

int AfxWinMain(int argc, char** argv);

// The reverse-DNS name of the program's desktop entry, so that desktops match
// its windows with their launcher and icon. Set before AfxWinMain runs.
void AfxSetDesktopFileName(LPCTSTR lpszName);
