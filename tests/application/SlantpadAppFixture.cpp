/*
 * Starts the application once for the test program and hands every test the same main frame with
 * an emptied document. SetUp starts the program on its first run, or opens a new frame when the
 * main window is gone, and then sends File > New. The accessors look the view and document up
 * again on each call, so they follow whatever SetUp made.
 */
#include "SlantpadAppFixture.h"

#include "CFrameWndPrivate.h"
#include "CSingleDocTemplate.h"

namespace apptest {

namespace {

bool g_started = false;

// The main window goes before Qt does, as when the program ends.
class CloseMainWindow : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (CWnd* main = theApp.m_pMainWnd)
            main->DestroyWindow();
        queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
    }
};

// Registered during static initialisation, before the tests run; googletest takes ownership of the
// object.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new CloseMainWindow);

} // namespace

void SlantpadAppTest::SetUp()
{
    // The flag is set before the asserts, so a failed start is not repeated by later tests.
    if (!g_started) {
        g_started = true;
        ASSERT_TRUE(theApp.InitApplication());
        ASSERT_TRUE(theApp.InitInstance());
    } else if (!theApp.m_pMainWnd) {
        theApp.OnFileNew();
    }
    ASSERT_NE(Frame(), nullptr);
    queuepump::Drain();
    // Every test starts from a new, empty document, as after File > New.
    ASSERT_FALSE(CommandShowedAModal(ID_FILE_NEW));
    theApp.OnIdle(0);
}

CSlantpadView* SlantpadAppTest::View() const
{
    return Frame() ? static_cast<CSlantpadView*>(Frame()->GetActiveView()) : nullptr;
}

CSlantpadDoc* SlantpadAppTest::Doc() const
{
    if (theApp.GetDocTemplates().empty())
        return nullptr;
    auto* t = static_cast<CSingleDocTemplate*>(theApp.GetDocTemplates().front());
    return static_cast<CSlantpadDoc*>(t->GetOnlyDocument());
}

QMainWindow* SlantpadAppTest::MainWindow() const
{
    return AfxGetFrameMainWindow(Frame());
}

bool SlantpadAppTest::CommandShowedAModal(UINT id)
{
    bool modal = false;
    RunWithModal([&] { Frame()->SendMessage(WM_COMMAND, id, 0); },
                 [&] {
                     if (QWidget* w = QApplication::activeModalWidget()) {
                         modal = true;
                         w->close();
                     }
                 });
    queuepump::Drain();
    return modal;
}

} // namespace apptest
