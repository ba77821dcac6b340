// The program started in-process as it starts for real: the application
// object's InitInstance, once for the whole test program, then each test
// works on the one main frame with its document and canvas view, starting
// from File > New.
#pragma once

#include "../view/CanvasTestSupport.h"

#include "AfxIds.h"
#include "CMainFrame.h"
#include "CSlantpadApp.h"
#include "CSlantpadDoc.h"
#include "CSlantpadView.h"
#include "CStringQt.h"

#include <QMainWindow>

namespace apptest {

using namespace canvastest;

class SlantpadAppTest : public ::testing::Test {
protected:
    void SetUp() override;

    CMainFrame* Frame() const { return static_cast<CMainFrame*>(theApp.m_pMainWnd); }
    CSlantpadView* View() const;
    CSlantpadDoc* Doc() const;
    QMainWindow* MainWindow() const;
    // A command as the menu sends it, handled in the main loop. True when a
    // modal window (a prompt) opened while it ran; such a window is closed.
    bool CommandShowedAModal(UINT id);
};

} // namespace apptest
