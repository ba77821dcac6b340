// The application's start and main loop: the command line, accelerators
// (from the main loop only), the entry point, and message boxes.
#include "TestPadAppFixture.h"

#include "AfxMessageBox.h"
#include "AfxOleInit.h"
#include "AfxPrinting.h"
#include "AfxWinMain.h"
#include "commctrl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QPointer>
#include <QLibraryInfo>
#include <QTranslator>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace apptest;

namespace {

// Drives an application object through start-up, the message loop and exit, then checks what the
// run left in the fixture's record: the commands that ran, the keys the view saw and the messages
// shown. Input is posted as window messages, so nothing happens until a loop or queuepump::Drain()
// fetches it, and the order of posting is the order of handling. The entry-point tests hand
// control to AfxWinMain, which finds the EntryApp object constructed just before. The tests of
// message boxes and file dialogs use a plain CWinApp and queue their answer before the box opens,
// because the call that shows it returns only once it is closed.
class AppLoopTest : public AppFixture {
protected:
    // Posts the keys in list order and returns at once. The last argument follows the Win32
    // layout: 1 is a repeat count of one for a press, and 0xC0000001 adds bits 30 and 31, which
    // mark a key that was down and is now released.
    void postKeys(HWND hwnd, std::initializer_list<std::pair<UINT, bool>> keys)
    {
        for (const auto& [vk, down] : keys) {
            const bool sys = false;
            ::PostMessageW(hwnd, sys ? WM_SYSKEYDOWN : (down ? WM_KEYDOWN : WM_KEYUP), vk,
                           down ? 1 : LPARAM(0xC0000001));
        }
    }
    void postCtrl(HWND hwnd, UINT vk)
    {
        // Ctrl goes down first and comes up last, so both events of the other key arrive while
        // Ctrl is held.
        postKeys(hwnd, {{VK_CONTROL, true}, {vk, true}, {vk, false}, {VK_CONTROL, false}});
    }
    // Needs a frame with an active pane, so call it only after Start().
    HWND view() const { return frame()->GetActivePane()->GetSafeHwnd(); }
};

// Three Ctrl+T presses run one after another, each started by the one before. The key-up of the
// first, which the main loop does not consume, posts the frame command; its handler runs a nested
// loop for the second; the third is fetched by the main loop again and its key-up closes the
// frame, which ends Run().
TEST_F(AppLoopTest, AcceleratorsFireFromTheMainLoopButNotInsideAModalLoop)
{
    Start();
    HWND hwnd = view();
    int stage = 0;
    g_onFrameCmd = [&] {
        // A modal loop: the same keys reach the view as keys.
        QEventLoop modal;
        // The key-up is the last T event of a press, so when the nested loop quits the view has
        // already had the key-down that is counted below.
        g_onViewKeyUp = [&](UINT vk) {
            if (vk == 'T')
                modal.quit();
        };
        postCtrl(hwnd, 'T');
        // The keys posted above wait in the queue until this nested loop fetches them.
        modal.exec();
        stage = 2;
        // The previous function refers to the local modal loop, so it has to be replaced before
        // this handler returns and that loop is destroyed.
        g_onViewKeyUp = [&](UINT vk) {
            if (vk == 'T')
                ::PostMessageW(frame()->GetSafeHwnd(), WM_CLOSE, 0, 0);
        };
        postCtrl(hwnd, 'T'); // the main loop again, after the modal loop
    };
    g_onViewKeyUp = [&](UINT vk) {
        if (vk == 'T' && stage == 0) {
            // The stage moves on first, so that a later T key-up cannot start the sequence again.
            // The command is posted and not sent: this function has then returned before the
            // frame's handler assigns a new one to g_onViewKeyUp.
            stage = 1;
            ::PostMessageW(frame()->GetSafeHwnd(), WM_COMMAND, ID_TEST_FRAMECMD, 0);
        }
    };
    // A zero timer fires only once an event loop runs, so the first press is posted from inside
    // Run().
    QTimer::singleShot(0, [&] { postCtrl(hwnd, 'T'); });
    const int code = m_app->Run();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(stage, 2);
    // Main loop: the command ran and the view never saw the key; modal loop:
    // the view got the key and no command ran; main loop again: the command.
    EXPECT_EQ(record().commands, (std::vector<UINT>{ID_TEST_VIEWCMD, ID_TEST_FRAMECMD, ID_TEST_VIEWCMD}));
    const auto& keys = record().viewKeyDowns;
    // Three presses were made and one key-down reached the view: the one from the nested loop.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), UINT('T')), 1);
    EXPECT_EQ(m_app->m_pMainWnd, nullptr);
}

// Calls PreTranslateMessage directly with a hand-made message, after the held keys have gone
// through the queue. A row with consumed true and no commands means that the key matched an
// accelerator whose command did not run; the key must still not reach the view as typing.
TEST_F(AppLoopTest, PreTranslationMatchesModifiersExactlyAndSkipsDisabledCommands)
{
    Start();
    struct Case {
        std::vector<UINT> held; // keys down before
        UINT message;
        UINT vk;
        bool consumed;
        std::vector<UINT> commands;
    } cases[] = {
        {{VK_CONTROL}, WM_KEYDOWN, 'T', true, {ID_TEST_VIEWCMD}},
        {{}, WM_KEYDOWN, 'T', false, {}},                          // no Ctrl: a plain key
        {{VK_CONTROL, VK_SHIFT}, WM_KEYDOWN, 'T', false, {}},      // an extra modifier
        {{VK_CONTROL}, WM_KEYUP, 'T', false, {}},                  // only key-downs
        {{VK_CONTROL}, WM_KEYDOWN, 'Z', true, {}},                 // Undo: nobody handles it
        {{VK_MENU}, WM_SYSKEYDOWN, VK_BACK, true, {}},             // Alt+Backspace: Undo
        {{}, WM_KEYDOWN, VK_F6, true, {}},                         // next pane: disabled
        {{VK_CONTROL}, WM_KEYDOWN, 'N', true, {ID_FILE_NEW}},
    };
    for (const Case& c : cases) {
        record().commands.clear();
        // The row for 'N' is checked by the view's initial updates and not by the recorded
        // commands: a new document adds exactly one.
        const int updates = record().initialUpdates;
        for (UINT vk : c.held)
            ::PostMessageW(view(), vk == VK_MENU ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1);
        // The held keys must be handled before the message under test, or the match would not see
        // the modifiers.
        queuepump::Drain();
        // Bit 29 of the last parameter is the Win32 mark for Alt being down, so a WM_SYSKEYDOWN
        // row carries 0x20000001 and the others carry 1.
        MSG msg{view(), c.message, c.vk, c.message == WM_SYSKEYDOWN ? LPARAM(1 << 29) | 1 : 1, 0, {0, 0}};
        EXPECT_EQ(m_app->PreTranslateMessage(&msg) != FALSE, c.consumed) << c.vk;
        if (c.vk == 'N')
            EXPECT_EQ(record().initialUpdates, updates + 1);
        else
            EXPECT_EQ(record().commands, c.commands) << c.vk;
        // Releases what the row held; otherwise a Ctrl left down would turn the next row's plain T
        // into an accelerator.
        for (UINT vk : c.held)
            ::PostMessageW(view(), vk == VK_MENU ? WM_SYSKEYUP : WM_KEYUP, vk, LPARAM(0xC0000001));
        queuepump::Drain();
    }
}

// Each row replaces m_args and parses into a new CCommandLineInfo, so no row sees the flags or
// names of the one before. The first word that is not a flag becomes the file; a second one is
// ignored, except after -pt, where the words after the file are printer, driver and port. For
// example, "-pt a.txt lp0 drv port" gives FilePrintTo with a.txt and lp0, while "-- --" opens a
// file named "--", since just the first one ends the flags.
TEST_F(AppLoopTest, CommandLineWords)
{
    struct Case {
        std::vector<const char*> words;
        int command;
        const char* file;
        const char* printer;
    } cases[] = {
        {{}, CCommandLineInfo::FileNew, "", ""},
        {{"notes.txt"}, CCommandLineInfo::FileOpen, "notes.txt", ""},
        {{"/tmp/abs.txt"}, CCommandLineInfo::FileOpen, "/tmp/abs.txt", ""}, // a path, not a flag
        {{"/p", "a.txt"}, CCommandLineInfo::FilePrint, "a.txt", ""},
        {{"-P", "a.txt"}, CCommandLineInfo::FilePrint, "a.txt", ""},
        {{"-pt", "a.txt", "lp0", "drv", "port"}, CCommandLineInfo::FilePrintTo, "a.txt", "lp0"},
        {{"/dde"}, CCommandLineInfo::FileNew, "", ""},
        {{"-Embedding", "x.txt"}, CCommandLineInfo::FileOpen, "x.txt", ""},
        {{"/Register", "-Unregserver", "-whatever"}, CCommandLineInfo::FileNew, "", ""},
        {{"a.txt", "b.txt"}, CCommandLineInfo::FileOpen, "a.txt", ""},
        // "--" ends the flags and is no word of its own.
        {{"--", "-dash.txt"}, CCommandLineInfo::FileOpen, "-dash.txt", ""},
        {{"-p", "--", "/p"}, CCommandLineInfo::FilePrint, "/p", ""},
        {{"-pt", "--", "-f", "-printer"}, CCommandLineInfo::FilePrintTo, "-f", "-printer"},
        {{"a.txt", "--"}, CCommandLineInfo::FileOpen, "a.txt", ""},
        {{"--"}, CCommandLineInfo::FileNew, "", ""},
        {{"--", "--"}, CCommandLineInfo::FileOpen, "--", ""},
    };
    TestApp app;
    for (const Case& c : cases) {
        app.m_args.clear();
        for (const char* w : c.words)
            app.m_args.push_back(FromQString(QString::fromUtf8(w)));
        CCommandLineInfo info;
        app.ParseCommandLine(info);
        EXPECT_EQ(info.m_nShellCommand, c.command) << (c.words.empty() ? "" : c.words[0]);
        EXPECT_EQ(ToQString(info.m_strFileName), QString::fromUtf8(c.file));
        EXPECT_EQ(ToQString(info.m_strPrinterName), QString::fromUtf8(c.printer));
    }
    // The table has no columns for driver and port, so a full -pt line is parsed once more for
    // them.
    CCommandLineInfo pt;
    app.m_args = {CString(u"-pt"), CString(u"f"), CString(u"printer"), CString(u"driver"), CString(u"port")};
    app.ParseCommandLine(pt);
    EXPECT_EQ(pt.m_strDriverName.str(), u"driver");
    EXPECT_EQ(pt.m_strPortName.str(), u"port");
}

TEST_F(AppLoopTest, OpeningTheNamedFileAtStart)
{
    const QString file = path(QStringLiteral("start.txt"));
    // The temporary QFile closes at the end of the statement, which leaves an empty file on disk
    // before the application looks for it.
    QFile(file).open(QIODevice::WriteOnly);
    MakeApp();
    m_app->m_args = {FromQString(file)};
    CCommandLineInfo info;
    m_app->ParseCommandLine(info);
    EXPECT_TRUE(m_app->ProcessShellCommand(info));
    ASSERT_NE(m_app->m_pMainWnd, nullptr);
    EXPECT_EQ(ToQString(doc()->GetTitle()), QStringLiteral("start.txt"));
}

// The failure is reported once, and ProcessShellCommand returns FALSE with neither window nor
// document left. Its caller must therefore not touch m_pMainWnd after FALSE.
TEST_F(AppLoopTest, AFileThatCannotBeOpenedAtStartLeavesNoWindow)
{
    MakeApp();
    m_app->m_args = {FromQString(path(QStringLiteral("missing.txt")))};
    CCommandLineInfo info;
    m_app->ParseCommandLine(info);
    EXPECT_FALSE(m_app->ProcessShellCommand(info));
    EXPECT_EQ(m_app->m_pMainWnd, nullptr);
    EXPECT_EQ(record().messages.size(), 1u);
    EXPECT_EQ(doc(), nullptr);
    // FALSE from ProcessShellCommand also ends a print job that went well, so the exit code is
    // what tells the two apart: nonzero here, 0 after printing.
    EXPECT_NE(m_app->ExitInstance(), 0);
}

TEST_F(AppLoopTest, PrintFromTheCommandLineKeepsTheFrameHiddenAndEnds)
{
    const QString file = path(QStringLiteral("print.txt"));
    const QString pdf = path(QStringLiteral("out.pdf"));
    QFile(file).open(QIODevice::WriteOnly);
    // The print target is set before the application exists and is not part of it, so it has to be
    // in place before the command is processed and is cleared by hand afterwards.
    AfxSetPrintToFile(FromQString(pdf));
    MakeApp();
    m_app->m_args = {CString(u"/p"), FromQString(file)};
    CCommandLineInfo info;
    m_app->ParseCommandLine(info);
    // FALSE here means that the work is done and no main loop should start, not that printing
    // failed; AfxLastPrintFailed() answers that.
    EXPECT_FALSE(m_app->ProcessShellCommand(info));
    AfxSetPrintToFile(CString());
    ASSERT_NE(m_app->m_pMainWnd, nullptr);
    EXPECT_FALSE(m_app->m_pMainWnd->IsWindowVisible());
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    EXPECT_FALSE(AfxLastPrintFailed());
    EXPECT_EQ(m_app->ExitInstance(), 0);
}

// An application whose start-up the entry point runs.
class EntryApp : public TestApp {
public:
    // The order matters: the registry key comes before LoadStdProfileSettings, which reads from
    // under it, and the document template comes before ProcessShellCommand, which needs it to
    // create or open a document.
    BOOL InitInstance() override
    {
        InitCommonControls();
        CWinApp::InitInstance();
        if (!AfxOleInit())
            return FALSE;
        AfxEnableControlContainer();
        SetRegistryKey(u"应用程序向导生成的本地应用程序");
        // Keeps at most four recent files.
        LoadStdProfileSettings(4);
        AddDocTemplate(new CSingleDocTemplate(IDR_TEST, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame),
                                              RUNTIME_CLASS(TestView)));
        CCommandLineInfo info;
        ParseCommandLine(info);
        // After a failed open there is no main window, so this return also keeps the ShowWindow
        // call below from using a null pointer.
        if (!ProcessShellCommand(info))
            return FALSE;
        m_pMainWnd->ShowWindow(SW_SHOW);
        m_pMainWnd->UpdateWindow();
        seenArgs = m_args;
        // The user chooses File > Exit once the loop runs.
        ::PostMessageW(m_pMainWnd->GetSafeHwnd(), WM_COMMAND, ID_APP_EXIT, 0);
        // TRUE lets AfxWinMain go on to the loop, where the exit command posted above is waiting.
        return TRUE;
    }
    std::vector<CString> seenArgs;
};

TEST_F(AppLoopTest, EntryPointRunsInitInstanceTheLoopAndExitInstance)
{
    const QString file = path(QStringLiteral("arg.txt"));
    QFile(file).open(QIODevice::WriteOnly);
    // AfxWinMain takes no application argument. Constructing the object is what makes it the
    // current one, so it must exist before the call.
    EntryApp app;
    // The byte arrays own the writable buffers that argv points into, so they have to outlive the
    // AfxWinMain call. The file name is encoded as the file system expects it.
    QByteArray program("slantpad"), arg = QFile::encodeName(file);
    char* argv[] = {program.data(), arg.data(), nullptr};
    EXPECT_EQ(AfxWinMain(2, argv), 0);
    // The program name in argv[0] is not passed on: two entries in argv leave one argument.
    ASSERT_EQ(app.seenArgs.size(), 1u);
    EXPECT_EQ(ToQString(app.seenArgs[0]), file);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    // ExitInstance wrote the recent-file list.
    QSettings stored(settingsFile(), QSettings::NativeFormat);
    EXPECT_EQ(stored.value(QStringLiteral("Recent File List/File1")).toString(), QFileInfo(file).absoluteFilePath());
}

TEST_F(AppLoopTest, EntryPointEndsWithoutAWindowWhenStartFails)
{
    EntryApp app;
    QByteArray program("slantpad"), arg = QFile::encodeName(path(QStringLiteral("missing.txt")));
    char* argv[] = {program.data(), arg.data(), nullptr};
    EXPECT_NE(AfxWinMain(2, argv), 0);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(record().messages.size(), 1u);
    // Looks for WM_QUIT alone and leaves the queue as it is. A quit message left behind by the
    // failed start would end the next loop run on this thread.
    MSG msg;
    EXPECT_FALSE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

// The real message box, answered from the event loop it runs.
struct BoxAnswer {
    QString text, caption;
    QStringList buttons;
    QString defaultButton;
    int result = 0;
};

// The timer is queued before show() blocks, fires inside the box's own event loop and finds the
// box as the active modal widget. The press function has to close the box, since show() does not
// return before that.
BoxAnswer answer(std::function<int()> show, std::function<void(QMessageBox*)> press)
{
    BoxAnswer seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.text = box->text();
        seen.caption = box->windowTitle();
        // Everything is read before press() runs, because that closes the box.
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text();
        if (box->defaultButton())
            seen.defaultButton = box->defaultButton()->text();
        press(box);
    });
    seen.result = show();
    return seen;
}

TEST_F(AppLoopTest, MessageBoxesInTheApplicationsName)
{
    CWinApp app; // the class library's own box, not the test's
    AfxSetResources(makeResources(m_dir.path()));
    app.InitApplication();
    // The key goes to the widget that has the focus, or to the box itself if none has it.
    auto pressEnter = [](QMessageBox* box) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &key);
    };
    struct Case {
        UINT type;
        int buttons;
        int result; // Enter takes the default button
    } cases[] = {
        {MB_OK, 1, IDOK},
        {MB_YESNO, 2, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, 2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, 3, IDNO},
        {MB_OKCANCEL, 2, IDOK},
    };
    // MB_DEFBUTTON2 moves the default from the first button to the second: for MB_YESNO the
    // buttons are Yes and No, so Enter returns IDNO where plain MB_YESNO returns IDYES.
    for (const Case& c : cases) {
        BoxAnswer seen = answer([&] { return AfxMessageBox(u"问题", c.type); }, pressEnter);
        EXPECT_EQ(seen.text, QStringLiteral("问题"));
        EXPECT_EQ(seen.caption, QStringLiteral("TestPad"));
        EXPECT_EQ(seen.buttons.size(), c.buttons) << c.type;
        EXPECT_EQ(seen.result, c.result) << c.type;
    }
    // Esc: Cancel where there is one, else No, else OK.
    auto pressEscape = [](QMessageBox* box) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &key);
    };
    EXPECT_EQ(answer([] { return AfxMessageBox(u"x", MB_YESNOCANCEL); }, pressEscape).result, IDCANCEL);
    EXPECT_EQ(answer([] { return AfxMessageBox(u"x", MB_YESNO); }, pressEscape).result, IDNO);
    EXPECT_EQ(answer([] { return AfxMessageBox(u"x", MB_OK); }, pressEscape).result, IDOK);
    // A prompt by number without a string shows an empty message.
    BoxAnswer empty = answer([] { return AfxMessageBox(UINT(100), MB_OK, UINT(-1)); }, pressEnter);
    EXPECT_EQ(empty.text, QString());
    EXPECT_EQ(empty.result, IDOK);
    AfxClearResources();
}

// Runs fn on the first widget of type T that is shown, from its own event loop.
template <typename T>
class WhenShown : public QObject {
public:
    // A filter on the application object sees the events of other objects as well, so the widget
    // waited for need not exist yet.
    explicit WhenShown(std::function<void(T*)> fn) : m_fn(std::move(fn)) { qApp->installEventFilter(this); }
    ~WhenShown() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && m_fn) {
            if (auto* widget = qobject_cast<T*>(watched)) {
                // Works once: the function is taken out, and the member is then set to null, since
                // a moved-from std::function may still hold something. Later Show events fail the
                // test above.
                auto fn = std::move(m_fn);
                m_fn = nullptr;
                QPointer<T> target(widget);
                // A Show event arrives before the dialog's own loop is running, so the call is put
                // off to that loop. The widget as context and the QPointer both keep fn from
                // running on a widget that has been deleted meanwhile.
                QTimer::singleShot(0, widget, [fn, target] {
                    if (target)
                        fn(target);
                });
            }
        }
        // False passes the event on, so the widget is shown as usual.
        return false;
    }

private:
    std::function<void(T*)> m_fn;
};

TEST_F(AppLoopTest, FileDialogsOfferAnyFileInChineseAndProposeTheName)
{
    QTranslator catalogue;
    ASSERT_TRUE(catalogue.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&catalogue);
    CWinApp app; // the class library's own dialogs, not the test's
    const QString chosen = path(QStringLiteral("picked.txt"));
    QFile(chosen).open(QIODevice::WriteOnly);
    struct Seen {
        QStringList filters;
        QString title;
        QString proposed;
        bool confirmsOverwrite = false;
    };
    // Shows one dialog, copies its settings into seen, picks the prepared file and accepts.
    // Returns the path that DoPromptFileName wrote into name, or an empty string if it returned
    // FALSE.
    auto run = [&](BOOL open, const QString& proposal, Seen& seen) {
        // Answers the dialog once it shows and its own loop runs.
        WhenShown<QFileDialog> answerer([&](QFileDialog* dialog) {
            seen.filters = dialog->nameFilters();
            seen.title = dialog->windowTitle();
            seen.confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            // Read before selectFile() below replaces the proposal. Only the last part is kept: a
            // proposal of ".../Untitled" is compared as "Untitled".
            const QList<QUrl> selected = dialog->selectedUrls();
            seen.proposed = selected.isEmpty() ? QString() : QFileInfo(selected.front().toLocalFile()).fileName();
            dialog->selectFile(chosen);
            // accept() is protected in QFileDialog, so it is invoked by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        CString name = FromQString(proposal);
        const BOOL ok = app.DoPromptFileName(name, 0, 0, open, nullptr);
        return ok ? ToQString(name) : QString();
    };
    Seen open, save;
    EXPECT_EQ(run(TRUE, QString(), open), chosen);
    EXPECT_EQ(open.filters, QStringList{QStringLiteral("所有文件 (*)")});
    EXPECT_EQ(open.title, QStringLiteral("打开"));
    // Saving over the existing file asks first; the answer here is Yes.
    QString replacePrompt;
    // Has to be in place before run(): accepting the save dialog opens the question while that
    // call is still going on, because the picked file already exists.
    WhenShown<QMessageBox> confirm([&](QMessageBox* box) {
        replacePrompt = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(run(FALSE, path(QStringLiteral("Untitled")), save), chosen);
    EXPECT_NE(replacePrompt.indexOf(QStringLiteral("picked.txt")), -1);
    EXPECT_EQ(save.title, QStringLiteral("另存为"));
    EXPECT_EQ(save.proposed, QStringLiteral("Untitled"));
    EXPECT_TRUE(save.confirmsOverwrite);
    QCoreApplication::removeTranslator(&catalogue);
}

// Uses no fixture, so no application object exists at first. The inner scope shows that the
// constructor registers the object with AfxGetApp() and the destructor takes it out again.
TEST(AppStandInsTest, StartUpStepsThatNeedNothing)
{
    InitCommonControls();
    EXPECT_TRUE(AfxOleInit());
    AfxEnableControlContainer();
    EXPECT_EQ(AfxGetApp(), nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    {
        CWinApp app(u"Named");
        EXPECT_EQ(AfxGetApp(), &app);
        app.InitApplication();
        EXPECT_EQ(std::u16string(app.m_pszAppName), u"Named"); // a given name is kept
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
}

} // namespace
