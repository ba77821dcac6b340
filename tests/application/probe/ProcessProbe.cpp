// A program that reports, as "name=value" lines, what the process-wide
// objects look like when main starts (before any Qt object exists), while
// the application object is torn down, and after every static object is gone.
#include "CFeedbackDC.h"
#include "CMainFrame.h"
#include "CSingleDocTemplate.h"
#include "CSlantpadApp.h"
#include "CSlantpadDoc.h"
#include "CSlantpadView.h"
#include "RotatedCaretRegistry.h"
#include "gdiplus.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// The feedback bitmap's GDI bitmap: alive until that object is torn down.
// Asked through the handle, so nothing touches the object after its end.
HGDIOBJ g_feedbackHandle = nullptr;

bool FeedbackBitmapAlive()
{
    return g_feedbackHandle && ::GetObjectType(g_feedbackHandle) == OBJ_BITMAP;
}

void Report(const char* name, long value)
{
    std::printf("%s=%ld\n", name, value);
    std::fflush(stdout);
}

// Made before every object of default priority and so destroyed after all of them.
struct LastToGo {
    ~LastToGo()
    {
        Report("end.gdiplus_active", GdiplusActiveStartupCount());
        Report("end.app", AfxGetApp() != nullptr);
        Report("end.feedback_bitmap", FeedbackBitmapAlive());
    }
};
__attribute__((init_priority(101))) LastToGo s_lastToGo;

// The application object deletes its templates in its destructor: this one
// reports what is still up at that moment.
class ReportingTemplate : public CSingleDocTemplate {
public:
    ReportingTemplate()
        : CSingleDocTemplate(128, RUNTIME_CLASS(CSlantpadDoc), RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CSlantpadView))
    {
    }
    ~ReportingTemplate() override
    {
        Report("app_teardown.gdiplus_active", GdiplusActiveStartupCount());
        Report("app_teardown.feedback_bitmap", FeedbackBitmapAlive());
    }
};

} // namespace

int main()
{
    Report("main.qt_instance", QCoreApplication::instance() != nullptr);
    Report("main.app_is_theApp", AfxGetApp() == &theApp);
    Report("main.gdiplus_active", GdiplusActiveStartupCount());
    Report("main.no_caret", FindRotatedCaret(reinterpret_cast<HWND>(0x1234)) == nullptr);

    GpMatrix* matrix = nullptr;
    Report("main.matrix_status", GdipCreateMatrix(&matrix));
    if (matrix) {
        GdipRotateMatrix(matrix, 90.0f, MatrixOrderAppend);
        GpPoint p{100, 0};
        GdipTransformMatrixPointsI(matrix, &p, 1);
        Report("main.turned_x", p.X);
        Report("main.turned_y", p.Y);
        GdipDeleteMatrix(matrix);
    }

    // The feedback bitmap holds a bitmap from now on, as after any feedback.
    Report("main.feedback_created", s_bmpFeedback.CreateBitmap(8, 8, 1, 32, nullptr));
    g_feedbackHandle = s_bmpFeedback.GetSafeHandle();
    Report("main.feedback_alive", FeedbackBitmapAlive());
    theApp.AddDocTemplate(new ReportingTemplate);
    return 0;
}
