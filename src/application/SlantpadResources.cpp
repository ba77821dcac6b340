#include "SlantpadResources.h"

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
    return AFX_MENUITEM{text, 0, MF_POPUP, std::move(items)};
}

AFX_MENU MainMenu()
{
    return AFX_MENU{IDR_MAINFRAME,
                    {
                        Popup(u"文件(&F)", {Item(u"新建\tCtrl+N(&N)", 57600),
                                            Item(u"打开...\tCtrl+O(&O)", 57601),
                                            Item(u"保存\tCtrl+S(&S)", 57603),
                                            Item(u"另存为(&A)...", 57604),
                                            Separator(),
                                            Item(u"打印...\tCtrl+P(&P)", 57607),
                                            Item(u"打印预览(&V)", 57609),
                                            Item(u"打印设置(&R)...", 57606),
                                            Separator(),
                                            Item(u"最近的文件", 57616, MF_GRAYED),
                                            Separator(),
                                            Item(u"退出(&X)", 57665)}),
                        Popup(u"编辑(&E)", {Item(u"撤消\tCtrl+Z(&U)", 57643),
                                            Separator(),
                                            Item(u"剪切\tCtrl+X(&T)", 57635),
                                            Item(u"复制\tCtrl+C(&C)", 57634),
                                            Item(u"粘贴\tCtrl+V(&P)", 57637)}),
                        Popup(u"视图(&V)", {Item(u"工具栏(&T)", 59392), Item(u"状态栏(&S)", 59393)}),
                        Popup(u"帮助(&H)", {Item(u"关于 Slantpad(&A)...", 57664)}),
                        Popup(u"设置(&S)", {Item(u"角度(&A)", ID_SETTINGS_ANGLE),
                                            Item(u"字体(&F)", ID_SETTINGS_FONT)}),
                    }};
}

AFX_ACCELTABLE MainAccelerators()
{
    constexpr BYTE V = FVIRTKEY, C = FVIRTKEY | FCONTROL, A = FVIRTKEY | FALT, S = FVIRTKEY | FSHIFT;
    return AFX_ACCELTABLE{IDR_MAINFRAME,
                          {
                              {C, 'N', 57600},
                              {C, 'O', 57601},
                              {C, 'S', 57603},
                              {C, 'P', 57607},
                              {C, 'Z', 57643},
                              {C, 'X', 57635},
                              {C, 'C', 57634},
                              {C, 'V', 57637},
                              {A, VK_BACK, 57643},
                              {S, VK_DELETE, 57635},
                              {C, VK_INSERT, 57634},
                              {S, VK_INSERT, 57637},
                              {V, VK_F6, 57680},
                              {S, VK_F6, 57681},
                          }};
}

std::vector<AFX_STRING> Strings()
{
    std::vector<AFX_STRING> s = {
        // Shown when the component start-up fails; no other text of the program uses it.
        {100, u"无法初始化程序组件。"},
        {IDR_MAINFRAME, u"Slantpad\n\nSlantpad\n\n\nSlantpad.Document\nSlantpad.Document"},
        {57344, u"Slantpad"},
        {57345, u"就绪"},
        {57600, u"创建新文档\n新建"},
        {57601, u"打开现有文档\n打开"},
        {57602, u"关闭活动文档\n关闭"},
        {57603, u"保存活动文档\n保存"},
        {57604, u"用新名称保存活动文档\n另存为"},
        {57605, u"更改打印选项\n页面设置"},
        {57606, u"更改打印机选项和打印选项\n打印设置"},
        {57607, u"打印活动文档\n打印"},
        {57609, u"显示整页\n打印预览"},
    };
    for (UINT id = 57616; id <= 57631; ++id)
        s.push_back({id, u"打开此文档"});
    const AFX_STRING rest[] = {
        {57632, u"清除选定内容\n清除"},
        {57633, u"清除全部内容\n全部清除"},
        {57634, u"复制选定内容并将其放到剪贴板上\n复制"},
        {57635, u"剪切选定内容并将其放到剪贴板上\n剪切"},
        {57636, u"查找指定的文本\n查找"},
        {57637, u"插入剪贴板内容\n粘贴"},
        {57640, u"重复上一操作\n重复"},
        {57641, u"用其他文本替换特定的文本\n替换"},
        {57642, u"选定整个文档\n全选"},
        {57643, u"撤消上一操作\n撤消"},
        {57644, u"恢复上次撤消的操作\n重做"},
        {57653, u"将活动窗口拆分为多个窗格\n拆分"},
        {57664, u"显示程序信息、版本号和版权\n关于"},
        {57665, u"退出应用程序；提示保存文档\n退出"},
        {57680, u"切换到下一个窗格\n下一窗格"},
        {57681, u"切换回上一个窗格\n上一窗格"},
        {59136, u"EXT"},
        {59137, u"CAP"},
        {59138, u"NUM"},
        {59139, u"SCRL"},
        {59140, u"OVR"},
        {59141, u"REC"},
        {59392, u"显示或隐藏工具栏\n切换工具栏"},
        {59393, u"显示或隐藏状态栏\n切换状态栏"},
        {61184, u"更改窗口大小"},
        {61185, u"更改窗口位置"},
        {61186, u"将窗口缩小为图标"},
        {61187, u"使窗口最大化显示"},
        {61188, u"切换到下一个文档窗口"},
        {61189, u"切换到前一个文档窗口"},
        {61190, u"关闭活动窗口并提示保存文档"},
        {61202, u"将窗口恢复到正常大小"},
        {61203, u"激活任务列表"},
        {61445, u"关闭打印预览模式\n取消预览"},
    };
    s.insert(s.end(), std::begin(rest), std::end(rest));
    return s;
}

AFX_TOOLBAR MainToolBar()
{
    return AFX_TOOLBAR{IDR_MAINFRAME, 16, 15,
                       {57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57607, 57664},
                       u":/slantpad/toolbar128.png"};
}

AFX_ICON MainIcon()
{
    return AFX_ICON{IDR_MAINFRAME,
                    {u":/slantpad/slantpad-16.png", u":/slantpad/slantpad-32.png",
                     u":/slantpad/slantpad-48.png", u":/slantpad/slantpad-256.png"}};
}

AFX_DLGTEMPLATE AboutBox()
{
    return AFX_DLGTEMPLATE{
        IDD_ABOUTBOX, u"关于 Slantpad", 0x80C800C8, 0, 0, 0, 269, 107, u"MS Shell Dlg", 9,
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
    return AFX_DLGTEMPLATE{
        IDD_ANGLE, u"请输入角度", 0x80C000C8, 0, 0, 0, 181, 27, u"MS Shell Dlg", 8,
        {
            {u"BUTTON", IDOK, u"确定", 124, 7, 50, 14,
             WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
            {u"EDIT", IDC_ANGLE, u"", 7, 7, 110, 14,
             WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
        }};
}

AFX_VERSIONINFO Version()
{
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
    static const AFX_RESOURCES resources{
        {MainMenu()}, {MainAccelerators()}, Strings(), {MainToolBar()}, {MainIcon()},
        {AboutBox(), AngleDialog()}, Version(),
    };
    return resources;
}
