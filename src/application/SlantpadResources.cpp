/*
 * Builds the resources in code: small functions each make one table, and SlantpadResources gathers
 * them once into a single object. Numbers tie the tables together. IDR_MAINFRAME names the menu,
 * accelerators, template string, toolbar and icon alike, and a command such as ID_FILE_NEW has the
 * same identifier in menu, accelerators, toolbar and strings, so adding a command can mean an
 * entry in several tables.
 */
#include "SlantpadResources.h"

#include "AfxIds.h"
#include "resource.h"
#include "winuser.h"

namespace {

AFX_MENUITEM Item(LPCWSTR text, UINT id, UINT flags = MF_STRING)
{
    return AFX_MENUITEM{text, id, flags, {}};
}
AFX_MENUITEM Separator()
{
    return AFX_MENUITEM{nullptr, 0, MF_SEPARATOR, {}};
}
AFX_MENUITEM Popup(LPCWSTR text, std::vector<AFX_MENUITEM> items)
{
    // A popup sends no command itself, hence id 0. Its entries are moved in, since the list is
    // already this function's own copy.
    return AFX_MENUITEM{text, 0, MF_POPUP, std::move(items)};
}

AFX_MENU MainMenu()
{
    // The text after a tab only displays the shortcut; the key itself works through
    // MainAccelerators, so the two must change together. An ampersand marks the mnemonic letter.
    // The greyed entry holds the place where CWinApp lists the recent files.
    return AFX_MENU{IDR_MAINFRAME,
                    {
                        Popup(u"文件(&F)", {Item(u"新建\tCtrl+N(&N)", ID_FILE_NEW),
                                            Item(u"打开...\tCtrl+O(&O)", ID_FILE_OPEN),
                                            Item(u"保存\tCtrl+S(&S)", ID_FILE_SAVE),
                                            Item(u"另存为(&A)...", ID_FILE_SAVE_AS),
                                            Separator(),
                                            Item(u"打印...\tCtrl+P(&P)", ID_FILE_PRINT),
                                            Item(u"打印预览(&V)", ID_FILE_PRINT_PREVIEW),
                                            Item(u"打印设置(&R)...", ID_FILE_PRINT_SETUP),
                                            Separator(),
                                            Item(u"最近的文件", ID_FILE_MRU_FILE1, MF_GRAYED),
                                            Separator(),
                                            Item(u"退出(&X)", ID_APP_EXIT)}),
                        Popup(u"编辑(&E)", {Item(u"撤消\tCtrl+Z(&U)", ID_EDIT_UNDO),
                                            Separator(),
                                            Item(u"剪切\tCtrl+X(&T)", ID_EDIT_CUT),
                                            Item(u"复制\tCtrl+C(&C)", ID_EDIT_COPY),
                                            Item(u"粘贴\tCtrl+V(&P)", ID_EDIT_PASTE)}),
                        Popup(u"视图(&V)", {Item(u"工具栏(&T)", ID_VIEW_TOOLBAR),
                                            Item(u"状态栏(&S)", ID_VIEW_STATUS_BAR)}),
                        Popup(u"帮助(&H)", {Item(u"关于 Slantpad(&A)...", ID_APP_ABOUT)}),
                        Popup(u"设置(&S)", {Item(u"角度(&A)", ID_SETTINGS_ANGLE),
                                            Item(u"字体(&F)", ID_SETTINGS_FONT)}),
                    }};
}

AFX_ACCELTABLE MainAccelerators()
{
    // Each set contains FVIRTKEY, which makes the key a virtual-key code instead of a character.
    // Without it VK_F6, 0x75, would mean the letter u.
    constexpr BYTE V = FVIRTKEY, C = FVIRTKEY | FCONTROL, A = FVIRTKEY | FALT, S = FVIRTKEY | FSHIFT;
    return AFX_ACCELTABLE{IDR_MAINFRAME,
                          {
                              {C, 'N', ID_FILE_NEW},
                              {C, 'O', ID_FILE_OPEN},
                              {C, 'S', ID_FILE_SAVE},
                              {C, 'P', ID_FILE_PRINT},
                              {C, 'Z', ID_EDIT_UNDO},
                              {C, 'X', ID_EDIT_CUT},
                              {C, 'C', ID_EDIT_COPY},
                              {C, 'V', ID_EDIT_PASTE},
                              {A, VK_BACK, ID_EDIT_UNDO},
                              {S, VK_DELETE, ID_EDIT_CUT},
                              {C, VK_INSERT, ID_EDIT_COPY},
                              {S, VK_INSERT, ID_EDIT_PASTE},
                              {V, VK_F6, ID_NEXT_PANE},
                              {S, VK_F6, ID_PREV_PANE},
                          }};
}

// A command's string holds the status-bar prompt, a newline, then the tool tip. The IDR_MAINFRAME
// string differs: its fields belong to the document template and are read by position, window
// title first, registered file type last. An empty field must keep its newline or the later ones
// move up.
std::vector<AFX_STRING> Strings()
{
    std::vector<AFX_STRING> s = {
        // Shown when the component start-up fails; no other text of the program uses it.
        {IDP_OLE_INIT_FAILED, u"无法初始化程序组件。"},
        {IDR_MAINFRAME, u"Slantpad\n\nSlantpad\n\n\nSlantpad.Document\nSlantpad.Document"},
        {AFX_IDS_APP_TITLE, u"Slantpad"},
        {AFX_IDS_IDLEMESSAGE, u"就绪"},
        {ID_FILE_NEW, u"创建新文档\n新建"},
        {ID_FILE_OPEN, u"打开现有文档\n打开"},
        {ID_FILE_CLOSE, u"关闭活动文档\n关闭"},
        {ID_FILE_SAVE, u"保存活动文档\n保存"},
        {ID_FILE_SAVE_AS, u"用新名称保存活动文档\n另存为"},
        {ID_FILE_PAGE_SETUP, u"更改打印选项\n页面设置"},
        {ID_FILE_PRINT_SETUP, u"更改打印机选项和打印选项\n打印设置"},
        {ID_FILE_PRINT, u"打印活动文档\n打印"},
        {ID_FILE_PRINT_PREVIEW, u"显示整页\n打印预览"},
    };
    // Both ends are included, so each recent-file command in the range gets a prompt, all with the
    // same text.
    for (UINT id = ID_FILE_MRU_FIRST; id <= ID_FILE_MRU_LAST; ++id)
        s.push_back({id, u"打开此文档"});
    const AFX_STRING rest[] = {
        {ID_EDIT_CLEAR, u"清除选定内容\n清除"},
        {ID_EDIT_CLEAR_ALL, u"清除全部内容\n全部清除"},
        {ID_EDIT_COPY, u"复制选定内容并将其放到剪贴板上\n复制"},
        {ID_EDIT_CUT, u"剪切选定内容并将其放到剪贴板上\n剪切"},
        {ID_EDIT_FIND, u"查找指定的文本\n查找"},
        {ID_EDIT_PASTE, u"插入剪贴板内容\n粘贴"},
        {ID_EDIT_REPEAT, u"重复上一操作\n重复"},
        {ID_EDIT_REPLACE, u"用其他文本替换特定的文本\n替换"},
        {ID_EDIT_SELECT_ALL, u"选定整个文档\n全选"},
        {ID_EDIT_UNDO, u"撤消上一操作\n撤消"},
        {ID_EDIT_REDO, u"恢复上次撤消的操作\n重做"},
        {ID_WINDOW_SPLIT, u"将活动窗口拆分为多个窗格\n拆分"},
        {ID_APP_ABOUT, u"显示程序信息、版本号和版权\n关于"},
        {ID_APP_EXIT, u"退出应用程序；提示保存文档\n退出"},
        {ID_NEXT_PANE, u"切换到下一个窗格\n下一窗格"},
        {ID_PREV_PANE, u"切换回上一个窗格\n上一窗格"},
        {ID_INDICATOR_EXT, u"EXT"},
        {ID_INDICATOR_CAPS, u"CAP"},
        {ID_INDICATOR_NUM, u"NUM"},
        {ID_INDICATOR_SCRL, u"SCRL"},
        {ID_INDICATOR_OVR, u"OVR"},
        {ID_INDICATOR_REC, u"REC"},
        {ID_VIEW_TOOLBAR, u"显示或隐藏工具栏\n切换工具栏"},
        {ID_VIEW_STATUS_BAR, u"显示或隐藏状态栏\n切换状态栏"},
        {AFX_IDS_SCSIZE, u"更改窗口大小"},
        {AFX_IDS_SCMOVE, u"更改窗口位置"},
        {AFX_IDS_SCMINIMIZE, u"将窗口缩小为图标"},
        {AFX_IDS_SCMAXIMIZE, u"使窗口最大化显示"},
        {AFX_IDS_SCNEXTWINDOW, u"切换到下一个文档窗口"},
        {AFX_IDS_SCPREVWINDOW, u"切换到前一个文档窗口"},
        {AFX_IDS_SCCLOSE, u"关闭活动窗口并提示保存文档"},
        {AFX_IDS_SCRESTORE, u"将窗口恢复到正常大小"},
        {AFX_IDS_SCTASKLIST, u"激活任务列表"},
        {AFX_IDS_PREVIEW_CLOSE, u"关闭打印预览模式\n取消预览"},
    };
    s.insert(s.end(), std::begin(rest), std::end(rest));
    return s;
}

AFX_TOOLBAR MainToolBar()
{
    // Buttons take their images from the strip in order and ID_SEPARATOR takes none: Cut, fifth in
    // the list, shows image 3 counted from 0. A button inserted here needs its picture at the
    // matching place.
    return AFX_TOOLBAR{IDR_MAINFRAME, 16, 15,
                       {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_SEPARATOR, ID_EDIT_CUT, ID_EDIT_COPY,
                        ID_EDIT_PASTE, ID_SEPARATOR, ID_FILE_PRINT, ID_APP_ABOUT},
                       u":/slantpad/toolbar128.png"};
}

AFX_ICON MainIcon()
{
    return AFX_ICON{IDR_MAINFRAME,
                    {u":/slantpad/slantpad-16.png", u":/slantpad/slantpad-32.png",
                     u":/slantpad/slantpad-48.png", u":/slantpad/slantpad-256.png"}};
}

// A pop-up with a caption and a modal frame in the template's font.
constexpr DWORD kModalFrame = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;

AFX_DLGTEMPLATE AboutBox()
{
    // The icon control names its picture by number: #128 is IDR_MAINFRAME written out as text, so
    // a new value there must be repeated here.
    return AFX_DLGTEMPLATE{
        IDD_ABOUTBOX, u"关于 Slantpad", kModalFrame | WS_SYSMENU, 0, 0, 0, 269, 107, u"MS Shell Dlg", 9,
        {
            {u"STATIC", -1, u"#128", 11, 17, 20, 20, WS_CHILD | WS_VISIBLE | SS_ICON, 0},
            {u"STATIC", -1, u"Slantpad Version 1.0", 40, 10, 119, 8,
             WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX, 0},
            {u"STATIC", -1, u"Copyright (C) 2026 Slantpad", 40, 25, 119, 8,
             WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 0},
            {u"BUTTON", IDOK, u"确定", 203, 77, 50, 16,
             WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
        }};
}

AFX_DLGTEMPLATE AngleDialog()
{
    // Positions are in dialog units: the field spans 7 to 117 and the button 124 to 174, which
    // leaves margins of 7 in a width of 181. Tab order is list order, so OK comes before the
    // field.
    return AFX_DLGTEMPLATE{
        IDD_ANGLE, u"请输入角度", kModalFrame, 0, 0, 0, 181, 27, u"MS Shell Dlg", 8,
        {
            {u"BUTTON", IDOK, u"确定", 124, 7, 50, 14,
             WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
            {u"EDIT", IDC_ANGLE, u"", 7, 7, 110, 14,
             WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
        }};
}

AFX_VERSIONINFO Version()
{
    // The version is written in places that must agree: the four words, used for both file and
    // product, and the FileVersion and ProductVersion strings. The About box carries its own
    // shorter text.
    AFX_VERSIONINFO v;
    const WORD file[4] = {1, 0, 0, 1};
    for (int i = 0; i < 4; ++i)
        v.fileVersion[i] = v.productVersion[i] = file[i];
    v.wLanguage = 0x0804;
    v.wCodePage = 936;
    v.strings = {
        {u"CompanyName", u"Slantpad"},
        {u"FileDescription", u"Slantpad 应用程序"},
        {u"FileVersion", u"1.0.0.1"},
        {u"InternalName", u"Slantpad.exe"},
        {u"LegalCopyright", u"Copyright (C) 2026 Slantpad"},
        {u"OriginalFilename", u"Slantpad.exe"},
        {u"ProductName", u"Slantpad 应用程序"},
        {u"ProductVersion", u"1.0.0.1"},
    };
    return v;
}

} // namespace

const AFX_RESOURCES& SlantpadResources()
{
    // Built at the first call, which the constructor of the global theApp makes during static
    // initialisation, when a global table in this file might not be constructed yet. The object
    // then lives until exit, so the returned reference stays valid and later calls build nothing.
    static const AFX_RESOURCES resources{
        {MainMenu()}, {MainAccelerators()}, Strings(), {MainToolBar()}, {MainIcon()},
        {AboutBox(), AngleDialog()}, Version(),
    };
    return resources;
}
