// The application's process-wide objects. Defined in one translation unit so
// that they are constructed in this order and torn down in the reverse one:
// the application object, then the matrix service, which is thus up before
// any window exists and shut down only after the application object's loop
// has ended. The feedback bitmap and the caret registry are constant-
// initialised in their own layers, so they exist before either.
#include "CSlantpadApp.h"
#include "gdiplus.h"

namespace {

ULONG_PTR s_gdiplusToken = 0;

struct GdiplusSession {
    GdiplusSession()
    {
        GdiplusStartupInput input;
        GdiplusStartup(&s_gdiplusToken, &input, nullptr);
    }
    ~GdiplusSession() { GdiplusShutdown(s_gdiplusToken); }
};

} // namespace

CSlantpadApp theApp;
static GdiplusSession s_gdiplus;
