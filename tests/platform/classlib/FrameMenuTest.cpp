// The frame of the test program: its menu bar from the menu table, command UI
// (disabled when nobody handles a command, check marks following the bars),
// command routing, the caption, the toolbar and the status bar.
#include "TestPadAppFixture.h"
#include "ViewTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QStatusBar>
#include <QMouseEvent>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <string>
#include <utility>
#include <vector>

using namespace apptest;

namespace {

// Each test starts the application anew, with one untitled document, one initial update made and
// both bars showing. Menus are picked by their place in the menu bar: 0 file, 1 edit, 2 view, 3
// test.
class FrameMenuTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        Start();
        ASSERT_NE(mainWindow(), nullptr);
    }

    // Gives the popup as it stands, with item states from its last opening. An index past the last
    // menu gives null; a negative one is not checked.
    QMenu* popup(int index) const
    {
        const QList<QAction*> top = mainWindow()->menuBar()->actions();
        return index < top.size() ? top[index]->menu() : nullptr;
    }
    // Opens a popup as the user would, which brings its items up to date.
    QMenu* openPopup(int index) const
    {
        // Sending the signal updates the items but shows no window. A test that needs a visible
        // menu activates its title in the menu bar instead.
        QMenu* menu = popup(index);
        if (menu)
            emit menu->aboutToShow();
        return menu;
    }
    // Looks items up by command number, so tests do not depend on the label. Null means no item
    // has that command; `menu` itself must not be null.
    static QAction* actionFor(QMenu* menu, UINT nID)
    {
        for (QAction* a : menu->actions())
            if (AfxActionCommand(a) == nID)
                return a;
        return nullptr;
    }
    // Separators become "-", so a comparison covers their number and places as well as the texts.
    QStringList labels(QMenu* menu) const
    {
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
    QString paneText(int index) const { return ToQString(frame()->m_wndStatusBar.GetPaneText(index)); }
};

TEST_F(FrameMenuTest, MenuBarFollowsTheTable)
{
    QStringList titles;
    for (QAction* a : mainWindow()->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("文件(&F)"), QStringLiteral("编辑(&E)"), QStringLiteral("视图(&V)"),
                                   QStringLiteral("测试(&T)")}));
    // These are the raw texts, tab and ampersand included. In "新建\tCtrl+N(&N)" the mnemonic
    // follows the shortcut, while "另存为(&A)..." has no shortcut and keeps it in the label.
    EXPECT_EQ(labels(openPopup(0)),
              (QStringList{QStringLiteral("新建\tCtrl+N(&N)"), QStringLiteral("打开...\tCtrl+O(&O)"),
                           QStringLiteral("保存\tCtrl+S(&S)"), QStringLiteral("另存为(&A)..."), QStringLiteral("-"),
                           QStringLiteral("最近的文件"), QStringLiteral("-"), QStringLiteral("退出(&X)")}));
    EXPECT_EQ(labels(openPopup(1)), (QStringList{QStringLiteral("撤消\tCtrl+Z(&U)"), QStringLiteral("-"),
                                                 QStringLiteral("复制\tCtrl+C(&C)")}));
    // Qt shows the text after the tab as the shortcut column; no Qt shortcut
    // is bound, so keys go through the accelerator table only.
    for (QAction* a : popup(0)->actions())
        EXPECT_TRUE(a->shortcut().isEmpty());
}

TEST_F(FrameMenuTest, ItemsWhoseCommandNobodyHandlesAreDisabled)
{
    struct Case {
        int popup;
        UINT id;
        bool enabled;
    } cases[] = {
        {0, ID_FILE_NEW, true},       // the application
        {0, ID_FILE_OPEN, true},      // the application
        {0, ID_FILE_SAVE, true},      // the document
        {0, ID_FILE_SAVE_AS, true},   // the document
        {0, ID_FILE_MRU_FILE1, false}, // the greyed placeholder: no recent files yet
        {0, ID_APP_EXIT, true},       // the application's base table
        {1, ID_EDIT_UNDO, false},
        {1, ID_EDIT_COPY, false},
        {2, ID_VIEW_TOOLBAR, true},   // the frame
        {3, ID_TEST_VIEWCMD, true},
        {3, ID_TEST_DOCCMD, true},
        {3, ID_TEST_FRAMECMD, true},
        {3, ID_TEST_APPCMD, true},
        {3, ID_TEST_NOBODY, false},
    };
    for (const Case& c : cases) {
        // Opening is what asks for the enabled state, so the menu is opened for each row before
        // its item is looked at.
        QMenu* menu = openPopup(c.popup);
        ASSERT_NE(menu, nullptr);
        QAction* a = actionFor(menu, c.id);
        ASSERT_NE(a, nullptr) << c.id;
        EXPECT_EQ(a->isEnabled(), c.enabled) << c.id;
    }
}

TEST_F(FrameMenuTest, CommandsGoToViewDocumentFrameThenApplication)
{
    const UINT ids[] = {ID_TEST_VIEWCMD, ID_TEST_DOCCMD, ID_TEST_FRAMECMD, ID_TEST_APPCMD, ID_TEST_NOBODY};
    for (UINT id : ids)
        ::PostMessageW(frame()->GetSafeHwnd(), WM_COMMAND, id, 0);
    queuepump::Drain();
    // Five commands were posted and four are expected, in posting order: the one without a handler
    // leaves no entry.
    EXPECT_EQ(record().commands,
              (std::vector<UINT>{ID_TEST_VIEWCMD, ID_TEST_DOCCMD, ID_TEST_FRAMECMD, ID_TEST_APPCMD}));
}

TEST_F(FrameMenuTest, ChoosingAMenuItemRunsItsCommandOnce)
{
    // The opening matters for the second trigger below: it greys the unhandled item, and a
    // disabled action emits nothing when triggered.
    QMenu* menu = openPopup(3);
    actionFor(menu, ID_TEST_DOCCMD)->trigger();
    actionFor(menu, ID_TEST_NOBODY)->trigger(); // disabled: Qt does not even emit it
    queuepump::Drain();
    EXPECT_EQ(record().commands, std::vector<UINT>{ID_TEST_DOCCMD});
}

TEST_F(FrameMenuTest, CheckMarksFollowTheBars)
{
    struct Bar {
        UINT id;
        QWidget* widget;
    } bars[] = {{ID_VIEW_TOOLBAR, frame()->m_wndToolBar.GetBarWidget()},
                {ID_VIEW_STATUS_BAR, frame()->m_wndStatusBar.GetBarWidget()}};
    // Each bar goes from shown to hidden and back, once through its menu item and once through a
    // command sent to the frame, so it ends as it began.
    for (const Bar& bar : bars) {
        QAction* item = actionFor(openPopup(2), bar.id);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isCheckable());
        EXPECT_TRUE(item->isChecked()) << bar.id;
        EXPECT_TRUE(bar.widget->isVisible());

        item->trigger();
        queuepump::Drain();
        EXPECT_FALSE(bar.widget->isVisible()) << bar.id;
        // The check mark is brought up to date when the popup opens, so the menu is opened again
        // before the mark is read.
        item = actionFor(openPopup(2), bar.id);
        EXPECT_FALSE(item->isChecked()) << bar.id;

        ::SendMessageW(frame()->GetSafeHwnd(), WM_COMMAND, bar.id, 0);
        // No drain is needed here: a sent command has run by the time SendMessageW returns.
        EXPECT_TRUE(bar.widget->isVisible()) << bar.id;
        EXPECT_TRUE(actionFor(openPopup(2), bar.id)->isChecked()) << bar.id;
    }
}

TEST_F(FrameMenuTest, CaptionIsDocumentTitleThenApplicationTitle)
{
    EXPECT_EQ(mainWindow()->windowTitle(), QStringLiteral("Untitled - TestPad"));
    EXPECT_EQ(ToQString(frame()->GetWindowText()), QStringLiteral("Untitled - TestPad"));
    doc()->SetTitle(u"notes.txt");
    // Nothing drains the queue after SetTitle, so the new caption has to be in place when that
    // call returns.
    EXPECT_EQ(mainWindow()->windowTitle(), QStringLiteral("notes.txt - TestPad"));
    EXPECT_FALSE(mainWindow()->windowIcon().isNull());
}

TEST_F(FrameMenuTest, ViewFillsTheFrameAndGetsTheInitialUpdate)
{
    CWnd* pane = frame()->GetActivePane();
    ASSERT_NE(pane, nullptr);
    // In MFC the frame's layout gives the space the bars leave to the child with this id. A view
    // with another id would not be stretched over the client area.
    EXPECT_EQ(pane->GetDlgCtrlID(), int(AFX_IDW_PANE_FIRST));
    ASSERT_NE(frame()->GetActiveView(), nullptr);
    EXPECT_EQ(frame()->GetActiveView()->GetDocument(), doc());
    EXPECT_EQ(record().initialUpdates, 1);
    CRect client, view;
    frame()->GetClientRect(&client);
    pane->GetClientRect(&view);
    EXPECT_EQ(view.Width(), client.Width());
    EXPECT_EQ(view.Height(), client.Height());
    // Two empty rectangles would pass the comparisons above, so the size must also be a real one.
    EXPECT_GT(client.Width(), 0);

    mainWindow()->resize(mainWindow()->width() + 40, mainWindow()->height() + 30);
    queuepump::Drain();
    frame()->GetClientRect(&client);
    pane->GetClientRect(&view);
    EXPECT_EQ(view.Width(), client.Width());
    EXPECT_EQ(view.Height(), client.Height());
}

// The view takes the frame's new size as the toolkit resizes the frame, before
// any message runs, so the toolkit paints the window once at the new size and
// not first with the view at the old one.
TEST_F(FrameMenuTest, TheViewFollowsTheFramesSizeBeforeTheFramesSizeMessage)
{
    CWnd* pane = frame()->GetActivePane();
    ASSERT_NE(pane, nullptr);
    queuepump::Drain();
    // One step grows the frame and one shrinks it below its first size. Each is checked twice:
    // straight after the resize, while its messages still wait, and again once they have run.
    for (const QSize& by : {QSize(40, 30), QSize(-70, -50)}) {
        mainWindow()->resize(mainWindow()->size() + by);
        CRect client, view;
        frame()->GetClientRect(&client);
        pane->GetWindowRect(&view);
        // The view's rectangle is in screen coordinates. Turned into the frame's client
        // coordinates it can be compared whole, so a view of the right size in the wrong place
        // fails too.
        frame()->ScreenToClient(&view);
        EXPECT_EQ(view, client) << by.width() << " x " << by.height();
        queuepump::Drain();
        pane->GetWindowRect(&view);
        frame()->ScreenToClient(&view);
        EXPECT_EQ(view, client) << "and the frame's layout leaves it there";
    }
}

// The frame's layout moves its view without repainting it: a larger frame
// has the view paint only what it newly shows, a smaller one nothing.
TEST_F(FrameMenuTest, ResizingTheFrameRepaintsOnlyWhatTheViewNewlyShows)
{
    CWnd* pane = frame()->GetActivePane();
    ASSERT_NE(pane, nullptr);
    queuepump::Drain();
    const auto pixel = [pane](int x, int y) { return WindowPixel(pane, x, y); };
    // Blackens the view and then marks it as painted. From there on a black pixel is one nobody
    // painted again, and a white one was. Without ValidateRect a paint still pending could wipe
    // out the black and spoil the test.
    const auto spoil = [pane] {
        CClientDC dc(pane);
        CRect rc;
        pane->GetClientRect(&rc);
        dc.PatBlt(0, 0, rc.Width(), rc.Height(), BLACKNESS);
        pane->ValidateRect(nullptr);
    };
    spoil();
    CRect before;
    pane->GetClientRect(&before);
    mainWindow()->resize(mainWindow()->width() + 40, mainWindow()->height() + 30);
    queuepump::Drain();
    CRect after;
    pane->GetClientRect(&after);
    ASSERT_GT(after.Width(), before.Width());
    ASSERT_GT(after.Height(), before.Height());
    EXPECT_EQ(pixel(5, 5), RGB(0, 0, 0)) << "what the view showed before is not painted again";
    // The last pixel of the old area, next to the first new one. With an old width of 300, column
    // 299 must stay black and column 300 must turn white.
    EXPECT_EQ(pixel(before.Width() - 1, before.Height() - 1), RGB(0, 0, 0));
    EXPECT_EQ(pixel(before.Width(), 5), RGB(255, 255, 255)) << "the strip it newly shows is";
    EXPECT_EQ(pixel(5, before.Height()), RGB(255, 255, 255));

    spoil();
    // The frame grew by 40 x 30 and now loses 60 x 50, so the view ends 20 narrower and 20 lower
    // than `before`, not merely smaller than in the last step.
    mainWindow()->resize(mainWindow()->width() - 60, mainWindow()->height() - 50);
    queuepump::Drain();
    pane->GetClientRect(&after);
    ASSERT_LT(after.Width(), before.Width());
    EXPECT_EQ(pixel(5, 5), RGB(0, 0, 0)) << "a smaller view paints nothing";
    EXPECT_EQ(pixel(after.Width() - 1, after.Height() - 1), RGB(0, 0, 0));
}

// Calls `seen` for every paint event of a widget.
class PaintWatch : public QObject {
public:
    // The widget is watched, not owned. Qt drops the filter when this object is destroyed, so the
    // watch has to live as long as paints are to be seen.
    PaintWatch(QWidget* widget, std::function<void()> seen) : m_seen(std::move(seen))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_seen();
        // A filter sees the event before the widget does. Returning false passes it on, so the
        // widget still paints; true would swallow the paint.
        return false;
    }

private:
    std::function<void()> m_seen;
};

// A step of a live resize, as the window system reports it to the running
// program: the view paints what it newly shows before the toolkit's paint of
// the step, which then shows it, and nothing is left to paint a second time.
TEST_F(FrameMenuTest, EachResizeStepPaintsTheViewOnceBeforeTheToolkitShowsIt)
{
    CWnd* pane = frame()->GetActivePane();
    ASSERT_NE(pane, nullptr);
    QWidget* paneWidget = UserWindowWidget(pane->GetSafeHwnd());
    QWindow* window = mainWindow()->windowHandle();
    ASSERT_NE(paneWidget, nullptr);
    ASSERT_NE(window, nullptr);
    queuepump::Drain();

    // The view's own drawing and Qt's paint event of its widget write to the same log, which makes
    // their order visible as well as their number.
    std::vector<std::string> log;
    g_onViewDraw = [&log] { log.push_back("drawn"); };
    const PaintWatch watch(paneWidget, [&log] { log.push_back("shown"); });
    struct Step {
        QSize by;
        std::vector<std::string> expected;
    };
    // A step that grows in either direction uncovers a strip and has to draw it. The last one does
    // so although it is also 20 lower, since it is 30 wider. A repeated entry in the log would
    // fail too, so each paint may happen just once.
    const std::vector<Step> steps = {
        {QSize(60, 40), {"drawn", "shown"}},
        {QSize(80, 0), {"drawn", "shown"}},
        {QSize(0, 50), {"drawn", "shown"}},
        {QSize(-40, -30), {"shown"}}, // nothing new to draw
        {QSize(30, -20), {"drawn", "shown"}},
    };
    std::vector<std::vector<std::string>> seen;
    // The size the view must reach in the current step. The bars keep their thickness, so the view
    // changes by as much as the window does.
    QSize paneWanted;
    // The number of steps begun. Above 0, the step being waited for is `next - 1`.
    size_t next = 0;
    // The step is over once the view has its size and nothing of it or the
    // frame waits to be painted; a repaint the toolkit still owes is made now.
    const auto settled = [&] {
        // With a null rectangle GetUpdateRect just tells whether something waits to be painted;
        // FALSE keeps it from erasing the background.
        return paneWidget->size() == paneWanted && !::GetUpdateRect(pane->GetSafeHwnd(), nullptr, FALSE) &&
               !::GetUpdateRect(frame()->GetSafeHwnd(), nullptr, FALSE);
    };
    QTimer poll;
    poll.setInterval(5);
    // The steps are driven from a timer because they need the message loop below to be running.
    // The first tick has nothing to collect and begins step 0. A later tick returns until the step
    // has settled, then stores its log and begins the next. With five steps, the tick that
    // collects the fifth finds `next` at 5 and ends the loop.
    QObject::connect(&poll, &QTimer::timeout, qApp, [&] {
        if (next > 0) {
            if (!settled())
                return;
            // Qt puts off repaints as posted UpdateRequest events. Sending them now puts a late
            // second paint into the log of the step that caused it, not into the next one's or
            // nowhere.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            seen.push_back(std::exchange(log, {}));
        }
        if (next == steps.size()) {
            poll.stop();
            ::PostQuitMessage(0);
            return;
        }
        // Drops paints from before the step, such as those of the loop's first moments.
        log.clear();
        paneWanted = paneWidget->size() + steps[next].by;
        // The resize goes to the native window and not to the widget, so the widget learns its
        // size from the window system, as when a user drags the border.
        window->resize(window->size() + steps[next].by);
        ++next;
    });
    // If a step never settles, this ends the loop after ten seconds. `seen` is then too short and
    // the size check below fails, where the test would otherwise hang.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { ::PostQuitMessage(0); });
    poll.start();
    guard.start(10000);
    UserRunMessageLoop([](MSG*) { return false; }, [](long) { return false; });

    ASSERT_EQ(seen.size(), steps.size()) << "every step settled";
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(seen[i], steps[i].expected) << "step " << i;
}

// A loop of the program's own that takes messages (a tracking loop) gets
// the sizes of a resize that happens while it runs from the queue, in their
// order: nothing runs behind its back.
TEST_F(FrameMenuTest, AResizeDuringAManualLoopLeavesTheSizesToIt)
{
    CWnd* pane = frame()->GetActivePane();
    ASSERT_NE(pane, nullptr);
    QWindow* window = mainWindow()->windowHandle();
    ASSERT_NE(window, nullptr);
    queuepump::Drain();
    int draws = 0;
    g_onViewDraw = [&draws] { ++draws; };
    std::vector<HWND> sized;
    // -1 means that the view's size message has not come yet. The check for 0 at the end therefore
    // also fails if it never comes.
    int drawsBeforeSize = -1;
    RunInMainLoop([&] {
        window->resize(window->size() + QSize(50, 40));
        const bool done = queuepump::PumpUntil([&] {
            MSG m;
            // The filter takes size messages and leaves others queued, paints included. Each
            // window is noted before its message is dispatched, so `sized` keeps the order of the
            // queue.
            while (::PeekMessageW(&m, nullptr, WM_SIZE, WM_SIZE, PM_REMOVE)) {
                if (m.hwnd == pane->GetSafeHwnd() && drawsBeforeSize < 0)
                    drawsBeforeSize = draws;
                sized.push_back(m.hwnd);
                ::DispatchMessageW(&m);
            }
            return sized.size() >= 2;
        }, std::chrono::seconds(10));
        EXPECT_TRUE(done);
    });
    // The view's size comes ahead of the frame's, since the view is already resized while the
    // toolkit resizes the frame.
    EXPECT_EQ(sized, (std::vector<HWND>{pane->GetSafeHwnd(), frame()->GetSafeHwnd()}));
    EXPECT_EQ(drawsBeforeSize, 0) << "the view was not painted before the loop took its size";
}

TEST_F(FrameMenuTest, ToolBarButtonsImagesTooltipsAndIdleState)
{
    CToolBar& bar = frame()->m_wndToolBar;
    QToolBar* toolbar = bar.GetToolBarWidget();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(mainWindow()->toolBarArea(toolbar), Qt::TopToolBarArea);
    EXPECT_TRUE(toolbar->isMovable());   // a gripper: it may go to another side
    EXPECT_TRUE(toolbar->isFloatable());
    EXPECT_EQ(toolbar->allowedAreas(), Qt::AllToolBarAreas);
    ASSERT_EQ(bar.GetCount(), 5);
    // Id 0 stands for the separator. It takes up an index in the bar and in Qt's action list
    // alike, so positions agree in both, but GetButtonAction gives null for it.
    const UINT ids[] = {ID_FILE_NEW, ID_FILE_OPEN, 0, ID_EDIT_COPY, ID_EDIT_UNDO};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bar.GetItemID(i), ids[i]);
    EXPECT_EQ(bar.GetButtonAction(2), nullptr);
    EXPECT_EQ(toolbar->actions()[2]->isSeparator(), true);

    QAction* newButton = bar.GetButtonAction(0);
    EXPECT_EQ(newButton->toolTip(), QStringLiteral("新建"));
    EXPECT_EQ(newButton->statusTip(), QStringLiteral("创建新文档"));
    const QImage image = newButton->icon().pixmap(QSize(16, 15)).toImage();
    // A pixel near the middle of the 16 x 15 image. Its colour shows that the button got its
    // picture and not a blank icon.
    EXPECT_EQ(image.pixelColor(8, 7), QColor(Qt::red));

    // Idle time: buttons whose command nobody handles are disabled.
    m_app->OnIdle(0);
    EXPECT_TRUE(bar.GetButtonAction(0)->isEnabled());
    EXPECT_TRUE(bar.GetButtonAction(1)->isEnabled());
    EXPECT_FALSE(bar.GetButtonAction(3)->isEnabled());
    EXPECT_FALSE(bar.GetButtonAction(4)->isEnabled());

    bar.GetButtonAction(0)->trigger();
    queuepump::Drain();
    // Start-up made the first initial update, so one run of the command brings the count to 2.
    EXPECT_EQ(record().initialUpdates, 2); // File > New again: the document reused
}

TEST_F(FrameMenuTest, DisabledToolBarImagesAreGreyedInLightAndDarkPalettes)
{
    QAction* newButton = frame()->m_wndToolBar.GetButtonAction(0);
    ASSERT_NE(newButton, nullptr);
    // The palette belongs to the whole application, so the old one is kept and put back at the end
    // for the tests that follow.
    const QPalette before = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    light.setColor(QPalette::WindowText, Qt::black);
    light.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xA0, 0xA0, 0xA0));
    for (const QPalette& palette : {dark, light}) {
        QApplication::setPalette(palette);
        // The pixmaps are asked for again under each palette. An icon that kept greyed pixels from
        // the first palette would fail in the second round.
        const QImage enabled = newButton->icon().pixmap(QSize(16, 15), QIcon::Normal).toImage();
        const QImage disabled = newButton->icon().pixmap(QSize(16, 15), QIcon::Disabled).toImage();
        ASSERT_EQ(enabled.size(), disabled.size());
        EXPECT_NE(enabled, disabled);
        EXPECT_EQ(enabled.pixelColor(8, 7), QColor(Qt::red));
        // The red mark keeps its place, in the colour of disabled text: in a
        // dark palette that is dimmer than the enabled text, not brighter.
        const QColor mark = disabled.pixelColor(8, 7);
        EXPECT_EQ(mark, palette.color(QPalette::Disabled, QPalette::WindowText));
        // Counts the pixels that are not transparent. Without the count a wholly empty image would
        // pass the loop, as no pixel would be compared.
        int inked = 0;
        for (int y = 0; y < disabled.height(); ++y)
            for (int x = 0; x < disabled.width(); ++x)
                if (qAlpha(disabled.pixel(x, y)) != 0) {
                    ++inked;
                    // The comparison includes alpha, and rgb() gives full opacity, so a
                    // half-transparent pixel fails even in the right colour.
                    EXPECT_EQ(disabled.pixel(x, y), palette.color(QPalette::Disabled, QPalette::WindowText).rgb());
                }
        EXPECT_GT(inked, 0);
    }
    // Checks the test's own colours: the disabled text has grey value 128 and the enabled text
    // 238, so the mark matched above is the dimmer one.
    EXPECT_LT(qGray(dark.color(QPalette::Disabled, QPalette::WindowText).rgb()),
              qGray(dark.color(QPalette::Active, QPalette::WindowText).rgb()));
    QApplication::setPalette(before);
}

TEST_F(FrameMenuTest, StatusBarShowsIdleTextAndPrompts)
{
    CStatusBar& bar = frame()->m_wndStatusBar;
    ASSERT_EQ(bar.GetCount(), 4);
    EXPECT_EQ(bar.GetItemID(0), ID_SEPARATOR);
    EXPECT_EQ(bar.GetItemID(1), ID_INDICATOR_CAPS);
    EXPECT_EQ(paneText(0), QStringLiteral("就绪"));
    EXPECT_EQ(mainWindow()->statusBar(), bar.GetStatusBarWidget());

    // A highlighted menu item shows its prompt; the closing menu the idle text.
    QMenu* file = openPopup(0);
    actionFor(file, ID_FILE_OPEN)->showStatusText(mainWindow()->menuBar());
    EXPECT_EQ(paneText(0), QStringLiteral("打开现有文档"));
    // The popup was never on the screen, so its closing is signalled by hand, as its opening was.
    emit file->aboutToHide();
    EXPECT_EQ(paneText(0), QStringLiteral("就绪"));

    // Fly-by: the pointer over a toolbar button, then away from it.
    QWidget* button = frame()->m_wndToolBar.GetToolBarWidget()->widgetForAction(
        frame()->m_wndToolBar.GetButtonAction(0));
    ASSERT_NE(button, nullptr);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    // Sent straight to the button's widget, so the result does not depend on where the real
    // pointer is.
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(paneText(0), QStringLiteral("创建新文档"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(paneText(0), QStringLiteral("就绪"));
}

TEST_F(FrameMenuTest, ThePointerOnAnItemShowsItsPromptGreyedOrNot)
{
    // Opened from the menu bar, as the user does.
    mainWindow()->show();
    // This opens the popup for real, which also sends aboutToShow. That is why the plain `popup`
    // is used below: the items are already up to date.
    mainWindow()->menuBar()->setActiveAction(mainWindow()->menuBar()->actions().front());
    QMenu* file = popup(0);
    ASSERT_TRUE(file->isVisible());
    // Sends a mouse move at the centre of an item. The popup gets the position in its own
    // coordinates, and the global one is worked out from the same point so that the two agree.
    auto pointAt = [file](QAction* a) {
        const QPointF p = file->actionGeometry(a).center();
        QMouseEvent move(QEvent::MouseMove, p, file->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(file, &move);
    };
    QAction* placeholder = actionFor(file, ID_FILE_MRU_FILE1);
    ASSERT_NE(placeholder, nullptr);
    ASSERT_FALSE(placeholder->isEnabled());
    pointAt(actionFor(file, ID_FILE_OPEN));
    EXPECT_EQ(paneText(0), QStringLiteral("打开现有文档"));
    // The items before and after have other prompts, so a greyed item that was ignored would leave
    // the old text in the pane and fail.
    pointAt(placeholder);
    EXPECT_EQ(paneText(0), QStringLiteral("打开此文档"));
    pointAt(actionFor(file, ID_FILE_SAVE_AS));
    EXPECT_EQ(paneText(0), QStringLiteral("用新名称保存活动文档"));
    // This popup is visible, so hiding it sends aboutToHide by itself and the idle text returns.
    file->hide();
    EXPECT_EQ(paneText(0), QStringLiteral("就绪"));
}

TEST_F(FrameMenuTest, LockIndicatorsFollowTheKeyState)
{
    struct Lock {
        UINT vk;
        int pane;
        const char* text;
    } locks[] = {{VK_CAPITAL, 1, "CAP"}, {VK_NUMLOCK, 2, "NUM"}, {VK_SCROLL, 3, "SCRL"}};
    HWND view = frame()->GetActivePane()->GetSafeHwnd();
    for (const Lock& lock : locks) {
        m_app->OnIdle(0);
        // The low bit of GetKeyState tells whether a lock is on. The machine may start with it
        // either way, so the expected texts are worked out from `wasOn`: with caps lock off the
        // pane reads "", then "CAP", then "".
        const bool wasOn = (::GetKeyState(int(lock.vk)) & 1) != 0;
        EXPECT_EQ(paneText(lock.pane), wasOn ? QString::fromLatin1(lock.text) : QString()) << lock.text;
        // One press of the lock key turns it over.
        ::PostMessageW(view, WM_KEYDOWN, lock.vk, 1);
        ::PostMessageW(view, WM_KEYUP, lock.vk, LPARAM(0xC0000001));
        queuepump::Drain();
        // The panes are compared after an idle pass each time, since that is when the indicators
        // are brought up to date.
        m_app->OnIdle(0);
        // If the press did not turn the lock over, the text checks after it would mean nothing, so
        // the test stops here.
        ASSERT_NE((::GetKeyState(int(lock.vk)) & 1) != 0, wasOn) << lock.text;
        EXPECT_EQ(paneText(lock.pane), wasOn ? QString() : QString::fromLatin1(lock.text)) << lock.text;
        ::PostMessageW(view, WM_KEYDOWN, lock.vk, 1);
        ::PostMessageW(view, WM_KEYUP, lock.vk, LPARAM(0xC0000001));
        queuepump::Drain();
        m_app->OnIdle(0);
        // The second press has put the lock back, so the next lock and the next test find the
        // keyboard as it was.
        EXPECT_EQ(paneText(lock.pane), wasOn ? QString::fromLatin1(lock.text) : QString()) << lock.text;
    }
}

TEST_F(FrameMenuTest, ExitClosesTheMainWindowAndEndsTheLoop)
{
    // The handle is copied first because the frame is gone after the drain and can no longer be
    // asked for it.
    HWND hwnd = frame()->GetSafeHwnd();
    ::PostMessageW(hwnd, WM_COMMAND, ID_APP_EXIT, 0);
    queuepump::Drain();
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(m_app->m_pMainWnd, nullptr);
    EXPECT_EQ(doc(), nullptr); // the document went with its frame
    MSG msg;
    // Besides proving that the loop was told to end, this takes WM_QUIT out of the queue, where it
    // could end a later loop at once.
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
}

TEST_F(FrameMenuTest, CloseBoxOfTheMainWindowClosesTheFrame)
{
    HWND hwnd = frame()->GetSafeHwnd();
    QCloseEvent close;
    QApplication::sendEvent(mainWindow(), &close);
    // The event is refused so that Qt does not close the window itself. The frame's own closing
    // does that, and it is checked after the queue has been drained.
    EXPECT_FALSE(close.isAccepted());
    queuepump::Drain();
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(m_app->m_pMainWnd, nullptr);
}

} // namespace
