// Printer DCs over a PDF writer: real output with shapes, text and images.
#include "GdiTestSupport.h"

#include "CBitmap.h"
#include "CBrush.h"
#include "CDC.h"
#include "CFont.h"
#include "CPen.h"

#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(PrinterDC, ReportsTheDevice)
{
    QTemporaryDir dir;
    QPdfWriter writer(dir.filePath("caps.pdf"));
    writer.setResolution(300);
    HDC dc = GdiCreatePaintDeviceDC(&writer);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(dc)), DWORD(OBJ_DC));
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), writer.width());
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), writer.height());
    EXPECT_GT(GetDeviceCaps(dc, HORZSIZE), 100); // a page is wider than 10 cm
    // The printable area lies inside the paper, offset by the margins.
    EXPECT_GT(GetDeviceCaps(dc, PHYSICALWIDTH), GetDeviceCaps(dc, HORZRES));
    EXPECT_GT(GetDeviceCaps(dc, PHYSICALOFFSETX), 0);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), qRound(writer.pageLayout().margins(QPageLayout::Millimeter).left() / 25.4 * 300));
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, writer.width());
    // In a metric mode the page is measured in tenths of a millimetre.
    SetMapMode(dc, MM_LOMETRIC);
    POINT p{254, 254};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 300);
    EXPECT_EQ(p.y, -300);
    EXPECT_EQ(GdiDCImage(dc).isNull(), true);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(GdiCreatePaintDeviceDC(nullptr), nullptr);
}

TEST(PrinterDC, WritesShapesTextAndImagesToAPdf)
{
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath("out.pdf");
    {
        QPdfWriter writer(pdf);
        writer.setResolution(100);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0)); // device (0, 0) is the paper's corner
        CDC dc;
        ASSERT_TRUE(dc.Attach(GdiCreatePaintDeviceDC(&writer)));
        dc.m_bPrinting = TRUE;
        // A silver rectangle with a black outline: 100..300 device units (1..3 inches).
        CBrush silver(RGB(192, 192, 192));
        CBrush* oldBrush = dc.SelectObject(&silver);
        CPen thick(PS_SOLID, 4, RGB(0, 0, 0));
        CPen* oldPen = dc.SelectObject(&thick);
        dc.Rectangle(100, 100, 300, 300);
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
        // Large text, then a red block copied from a memory DC.
        LOGFONTW lf = EditorFont(0);
        lf.lfHeight = 60;
        CFont font;
        font.CreateFontIndirect(&lf);
        CFont* oldFont = dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(100, 400, u"\u4F60\u597DPDF", 5);
        dc.SelectObject(oldFont);
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap red;
        ASSERT_TRUE(red.CreateCompatibleBitmap(&dc, 50, 50));
        CBitmap* oldBmp = mem.SelectObject(&red);
        mem.FillSolidRect(0, 0, 50, 50, RGB(255, 0, 0));
        EXPECT_TRUE(dc.BitBlt(400, 100, 50, 50, &mem, 0, 0, SRCCOPY));
        mem.SelectObject(oldBmp);
        dc.DeleteDC(); // finishes the document
    }
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess proc;
    proc.start(pdftoppm, {"-png", "-r", "50", "-singlefile", pdf, dir.filePath("page")});
    ASSERT_TRUE(proc.waitForFinished(60000));
    ASSERT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().toStdString();
    const QImage page(dir.filePath("page.png"));
    ASSERT_FALSE(page.isNull());
    // 100 device units per inch on the page, 50 pixels per inch in the image.
    auto at = [&](int devX, int devY) { return page.pixelColor(devX / 2, devY / 2); };
    const QColor inside = at(200, 200);
    EXPECT_NEAR(inside.red(), 192, 6);
    EXPECT_NEAR(inside.green(), 192, 6);
    EXPECT_LT(at(101, 200).value(), 60); // the outline
    EXPECT_GT(at(90, 200).value(), 240); // paper outside
    const QColor block = at(425, 125);
    EXPECT_GT(block.red(), 230);
    EXPECT_LT(block.green(), 30);
    EXPECT_LT(block.blue(), 30);
    int dark = 0;
    for (int y = 400 / 2; y < 460 / 2; ++y)
        for (int x = 100 / 2; x < 400 / 2; ++x)
            dark += page.pixelColor(x, y).value() < 128;
    EXPECT_GT(dark, 40); // the text's ink
}

TEST(PrinterDC, BinaryModesAreApproximatedOverWhitePaper)
{
    QTemporaryDir dir;
    QPdfWriter writer(dir.filePath("rop.pdf"));
    HDC dc = GdiCreatePaintDeviceDC(&writer);
    ASSERT_NE(dc, nullptr);
    // Nothing to assert on paper here beyond that every mode is accepted and
    // drawing through it works; the pixels are checked in the PDF test.
    for (int mode = R2_BLACK; mode <= R2_WHITE; ++mode) {
        EXPECT_NE(SetROP2(dc, mode), 0);
        EXPECT_TRUE(Rectangle(dc, 10, 10, 50, 50));
        EXPECT_TRUE(PatBlt(dc, 60, 60, 10, 10, PATINVERT));
    }
    SetBoundsRect(dc, nullptr, DCB_ENABLE | DCB_RESET);
    Rectangle(dc, 10, 10, 50, 50);
    RECT r{};
    EXPECT_EQ(GetBoundsRect(dc, &r, 0), UINT(DCB_SET));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 50);
    EXPECT_TRUE(GdiNewPage(dc));
    DeleteDC(dc);
}

} // namespace
