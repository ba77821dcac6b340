// The application's resources as typed tables, looked up by number: menus,
// accelerator tables, strings, toolbar layouts, icons, dialog templates and
// the version information. The application registers its tables once at
// start (AfxSetResources); the class library asks for them by identifier.
// No Qt here: the application's own resource file includes this header.
#pragma once

#include "windef.h"

#include <vector>

// Menu item flags.
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;

// One entry of a menu: a command item, a separator or a popup with its own
// items. The label may hold "&" before the mnemonic ("&&" for a literal "&")
// and "\t" before the shortcut text shown at the right.
struct AFX_MENUITEM {
    LPCWSTR lpszText = nullptr; // null for a separator
    UINT nID = 0;               // command identifier; 0 for popups and separators
    UINT nFlags = MF_STRING;    // MF_GRAYED, MF_SEPARATOR, MF_POPUP
    std::vector<AFX_MENUITEM> items; // a popup's items
};

struct AFX_MENU {
    UINT nID = 0;
    std::vector<AFX_MENUITEM> items; // the menu bar's popups, left to right
};

// Accelerator entries. Only virtual-key entries are used.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct ACCEL {
    BYTE fVirt; // FVIRTKEY with the modifier bits that must be down
    WORD key;   // virtual-key code
    WORD cmd;   // command identifier sent as WM_COMMAND
};

struct AFX_ACCELTABLE {
    UINT nID = 0;
    std::vector<ACCEL> entries;
};

struct AFX_STRING {
    UINT nID;
    LPCWSTR lpszText;
};

// A toolbar layout: the button size, the commands in button order (0 for a
// separator) and the image strip, one image per non-separator button in
// button order. The strip is an image file or a Qt resource path (":/...").
struct AFX_TOOLBAR {
    UINT nID = 0;
    int cxButton = 16;
    int cyButton = 15;
    std::vector<UINT> buttons;
    LPCWSTR lpszImage = nullptr;
};

// An icon: the same picture in several sizes, each an image file or resource path.
struct AFX_ICON {
    UINT nID = 0;
    std::vector<LPCWSTR> images;
};

// A dialog control. Positions and sizes are in dialog units.
struct AFX_DLGITEM {
    LPCWSTR lpszClass = nullptr; // u"BUTTON", u"EDIT" or u"STATIC"
    int nID = -1;                // -1 for controls nobody addresses
    LPCWSTR lpszText = nullptr;  // for an icon control "#<icon id>"
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    DWORD dwStyle = 0;   // WS_CHILD | WS_VISIBLE | control style bits
    DWORD dwExStyle = 0;
};

// A dialog template; the items are in tab order.
struct AFX_DLGTEMPLATE {
    UINT nID = 0;
    LPCWSTR lpszCaption = nullptr;
    DWORD dwStyle = 0;
    DWORD dwExStyle = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    LPCWSTR lpszFontName = nullptr; // with DS_SETFONT
    WORD wPointSize = 0;
    std::vector<AFX_DLGITEM> items;
};

struct AFX_VERSIONSTRING {
    LPCWSTR lpszName;  // "CompanyName", "InternalName", ...
    LPCWSTR lpszValue;
};

struct AFX_VERSIONINFO {
    WORD fileVersion[4] = {0, 0, 0, 0};
    WORD productVersion[4] = {0, 0, 0, 0};
    WORD wLanguage = 0; // e.g. 0x0804, Chinese (PRC)
    WORD wCodePage = 0; // e.g. 936
    std::vector<AFX_VERSIONSTRING> strings;
};

// Everything the application supplies.
struct AFX_RESOURCES {
    std::vector<AFX_MENU> menus;
    std::vector<AFX_ACCELTABLE> accelerators;
    std::vector<AFX_STRING> strings;
    std::vector<AFX_TOOLBAR> toolbars;
    std::vector<AFX_ICON> icons;
    std::vector<AFX_DLGTEMPLATE> dialogs;
    AFX_VERSIONINFO version;
};

// Registers the application's tables (copied; the texts must be literals or
// otherwise outlive the program) and wires the string table to CString::LoadString.
void AfxSetResources(const AFX_RESOURCES& resources);
// Forgets every table; lookups then find nothing.
void AfxClearResources();

// Lookups by identifier; null when there is no such resource.
const AFX_MENU* AfxFindMenu(UINT nID);
const AFX_ACCELTABLE* AfxFindAccelTable(UINT nID);
LPCWSTR AfxFindString(UINT nID);
const AFX_TOOLBAR* AfxFindToolBar(UINT nID);
const AFX_ICON* AfxFindIcon(UINT nID);
// The icon with the lowest identifier; null without icons.
const AFX_ICON* AfxFirstIcon();
const AFX_DLGTEMPLATE* AfxFindDialogTemplate(UINT nID);
const AFX_VERSIONINFO& AfxGetVersionInfo();
