// Identifiers the class library itself knows: its commands, bar and pane
// windows, status indicators, its own strings and its private messages.
#pragma once

#include "windef.h"

// Private messages of the frame and its bars.
constexpr UINT WM_IDLEUPDATECMDUI = 0x0363; // wParam: disable commands nobody handles
constexpr UINT WM_INITIALUPDATE = 0x0364;   // to the views when a document is new or opened

// File commands.
constexpr UINT ID_FILE_NEW = 0xE100;          // 57600
constexpr UINT ID_FILE_OPEN = 0xE101;         // 57601
constexpr UINT ID_FILE_CLOSE = 0xE102;        // 57602
constexpr UINT ID_FILE_SAVE = 0xE103;         // 57603
constexpr UINT ID_FILE_SAVE_AS = 0xE104;      // 57604
constexpr UINT ID_FILE_PAGE_SETUP = 0xE105;   // 57605
constexpr UINT ID_FILE_PRINT_SETUP = 0xE106;  // 57606
constexpr UINT ID_FILE_PRINT = 0xE107;        // 57607 (print, direct, preview: the view's)
constexpr UINT ID_FILE_PRINT_DIRECT = 0xE108; // 57608
constexpr UINT ID_FILE_PRINT_PREVIEW = 0xE109; // 57609
constexpr UINT ID_FILE_MRU_FILE1 = 0xE110;    // 57616
constexpr UINT ID_FILE_MRU_FILE16 = 0xE11F;   // 57631
constexpr UINT ID_FILE_MRU_FIRST = ID_FILE_MRU_FILE1;
constexpr UINT ID_FILE_MRU_LAST = ID_FILE_MRU_FILE16;

// Edit commands (nobody in the class library handles them).
constexpr UINT ID_EDIT_CLEAR = 0xE120;
constexpr UINT ID_EDIT_CLEAR_ALL = 0xE121;
constexpr UINT ID_EDIT_COPY = 0xE122;   // 57634
constexpr UINT ID_EDIT_CUT = 0xE123;    // 57635
constexpr UINT ID_EDIT_FIND = 0xE124;
constexpr UINT ID_EDIT_PASTE = 0xE125;  // 57637
constexpr UINT ID_EDIT_REPEAT = 0xE128;
constexpr UINT ID_EDIT_REPLACE = 0xE129;
constexpr UINT ID_EDIT_SELECT_ALL = 0xE12A;
constexpr UINT ID_EDIT_UNDO = 0xE12B;   // 57643
constexpr UINT ID_EDIT_REDO = 0xE12C;

// Window and application commands.
constexpr UINT ID_WINDOW_SPLIT = 0xE135;
constexpr UINT ID_APP_ABOUT = 0xE140;   // 57664
constexpr UINT ID_APP_EXIT = 0xE141;    // 57665
constexpr UINT ID_NEXT_PANE = 0xE150;   // 57680
constexpr UINT ID_PREV_PANE = 0xE151;   // 57681

// Bars; also the View menu's commands that show and hide them.
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;    // 59392
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801; // 59393
constexpr UINT ID_VIEW_TOOLBAR = AFX_IDW_TOOLBAR;
constexpr UINT ID_VIEW_STATUS_BAR = AFX_IDW_STATUS_BAR;
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900; // 59648: the frame's view

// Status bar panes.
constexpr UINT ID_SEPARATOR = 0;           // the stretching message pane
constexpr UINT ID_INDICATOR_EXT = 0xE700;  // 59136
constexpr UINT ID_INDICATOR_CAPS = 0xE701; // 59137
constexpr UINT ID_INDICATOR_NUM = 0xE702;  // 59138
constexpr UINT ID_INDICATOR_SCRL = 0xE703; // 59139
constexpr UINT ID_INDICATOR_OVR = 0xE704;
constexpr UINT ID_INDICATOR_REC = 0xE705;

// Strings the class library loads from the application's table.
constexpr UINT AFX_IDS_APP_TITLE = 0xE000;   // 57344: the application's name
constexpr UINT AFX_IDS_IDLEMESSAGE = 0xE001; // 57345: the status bar's idle text
// The system menu's prompts and print preview's Close.
constexpr UINT AFX_IDS_SCSIZE = 0xEF00;        // 61184
constexpr UINT AFX_IDS_SCMOVE = 0xEF01;        // 61185
constexpr UINT AFX_IDS_SCMINIMIZE = 0xEF02;    // 61186
constexpr UINT AFX_IDS_SCMAXIMIZE = 0xEF03;    // 61187
constexpr UINT AFX_IDS_SCNEXTWINDOW = 0xEF04;  // 61188
constexpr UINT AFX_IDS_SCPREVWINDOW = 0xEF05;  // 61189
constexpr UINT AFX_IDS_SCCLOSE = 0xEF06;       // 61190
constexpr UINT AFX_IDS_SCRESTORE = 0xEF12;     // 61202
constexpr UINT AFX_IDS_SCTASKLIST = 0xEF13;    // 61203
constexpr UINT AFX_IDS_PREVIEW_CLOSE = 0xF005; // 61445

// Control bar styles.
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_GRIPPER = 0x00400000;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
constexpr DWORD TBSTYLE_FLAT = 0x0800;

// Frame styles (kept by the frame, not by the window).
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
constexpr DWORD FWS_PREFIXTITLE = 0x00040000;
