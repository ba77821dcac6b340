// The process-wide objects: the application object and the matrix service
// exist before main with no Qt, and at exit they go in the reverse order of
// their construction, the feedback bitmap last.
#include "CSlantpadApp.h"
#include "gdiplus.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(ProcessWideObjects, ApplicationObjectIsTheAppAndTheMatrixServiceAnswers)
{
    EXPECT_EQ(AfxGetApp(), &theApp);
    EXPECT_EQ(GdiplusActiveStartupCount(), 1);
    const int live = GdipLiveMatrixCount();
    GpMatrix* matrix = nullptr;
    ASSERT_EQ(GdipCreateMatrix(&matrix), Ok);
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(GdipLiveMatrixCount(), live + 1);
    EXPECT_EQ(GdipDeleteMatrix(matrix), Ok);
    EXPECT_EQ(GdipLiveMatrixCount(), live);
}

TEST(ProcessWideObjects, StartBeforeMainWithoutQtAndGoInReverseOrder)
{
    QProcess probe;
    probe.start(QStringLiteral(SLANTPAD_PROCESS_PROBE), {});
    ASSERT_TRUE(probe.waitForFinished(60000));
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    std::map<std::string, long> seen;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            seen[line.left(eq).toStdString()] = line.mid(eq + 1).toLong();
    }
    const std::map<std::string, long> expected = {
        // At main: no Qt yet, the application object and GDI+ are up.
        {"main.qt_instance", 0},
        {"main.app_is_theApp", 1},
        {"main.gdiplus_active", 1},
        {"main.no_caret", 1},
        {"main.matrix_status", 0},
        {"main.turned_x", 0},
        {"main.turned_y", 100},
        {"main.feedback_created", 1},
        {"main.feedback_alive", 1},
        // While the application object goes, GDI+ is already shut down and
        // the feedback bitmap still holds its bitmap.
        {"app_teardown.gdiplus_active", 0},
        {"app_teardown.feedback_bitmap", 1},
        // After every process-wide object: all gone.
        {"end.gdiplus_active", 0},
        {"end.app", 0},
        {"end.feedback_bitmap", 0},
    };
    EXPECT_EQ(seen, expected);
}

} // namespace
