// The canvas view: its paint (silver canvas, black border, white beyond, the
// text without the editing frame), a click that runs the editor's tracking,
// the angle command, the initial update and the state before it.
#include "CRotatedTextTool.h"
#include "CanvasTestSupport.h"
#include "RotatedCaretRegistry.h"

#include "AfxPrinting.h"
#include "CStringQt.h"

#include <QAccessible>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <cstdio>

using namespace canvastest;

namespace {

// Posting only queues the keys; nothing reads them until the click starts the editor's tracking
// loop, so the text has to be posted before Click. A newline goes in as a Return key press, every
// other UTF-16 unit as its own WM_CHAR. A failed ASSERT_TRUE leaves this helper, not the calling
// test.
void PostChars(HWND hwnd, const std::u16string& text)
{
    for (char16_t unit : text) {
        if (unit == u'\n')
            ASSERT_TRUE(::PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 1));
        else
            ASSERT_TRUE(::PostMessageW(hwnd, WM_CHAR, unit, 1));
    }
}

// Queued last, behind the text, because it is what ends the tracking loop. Click sends its message
// synchronously, so it comes back only once the loop has reached this key.
void PostEscape(HWND hwnd)
{
    ASSERT_TRUE(::PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 1));
}

// Copies the tool's lines by pointer and length. An empty text comes out as one empty line, not as
// an empty vector, and the tests compare against that.
std::vector<std::u16string> Lines(const CRotatedTextTool& tool)
{
    std::vector<std::u16string> out;
    for (const CString& line : tool.m_lines)
        out.emplace_back(line.GetString(), size_t(line.GetLength()));
    return out;
}

// Counts the dark pixels of a rectangle clipped to the image, with right and bottom excluded as
// usual for a CRect. CRect(1, 1, 999, 999) therefore covers 1 to 998 both ways, which is the
// canvas without its black border at 0 and 999.
int DarkPixels(const QImage& image, const CRect& rect)
{
    int n = 0;
    for (int y = std::max(0, int(rect.top)); y < std::min(image.height(), int(rect.bottom)); ++y)
        for (int x = std::max(0, int(rect.left)); x < std::min(image.width(), int(rect.right)); ++x)
            n += IsDark(PixelOf(image, x, y));
    return n;
}

// Adds to the canvas fixture the steps most tests share: queue the keys, click, repaint, then look
// at the pixels, the printed PDF or the preview picture.
class SlantpadViewTest : public CanvasFixture {
protected:
    void TearDown() override
    {
        // Carets are looked up by window handle in a registry that outlives a single test, so they
        // are removed before the base class takes its own state down.
        DestroyAllRotatedCarets();
        CanvasFixture::TearDown();
    }

    // A click at a device point of the view, with the keys already queued.
    void Click(int x, int y)
    {
        // The handler runs the whole editing session inside this call: it takes the queued keys
        // one after another and returns after the Escape. The coordinates are device pixels of the
        // client area, packed into 16 bits each, and know nothing of the scroll position.
        m_view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(x), WORD(y)));
    }
    // Lets the view repaint what is invalid.
    void Repaint()
    {
        // Messages still in the queue may invalidate more of the view, so they are handled first;
        // UpdateWindow then paints at once, and only if something is invalid.
        queuepump::Drain();
        m_view->UpdateWindow();
    }
    bool BarShown() const
    {
        // isVisibleTo asks whether a bar would show if the widget itself were shown, so the answer
        // doesn't depend on the window being on the screen.
        QWidget* widget = UserWindowWidget(Hwnd());
        for (QScrollBar* bar : widget->findChildren<QScrollBar*>())
            if (bar->isVisibleTo(widget))
                return true;
        return false;
    }
    bool Invalid() const
    {
        // GetUpdateRect only reports the region and doesn't validate it, so a test can ask
        // repeatedly without using up the pending repaint. FALSE keeps the background from being
        // erased by the question.
        RECT r{};
        return ::GetUpdateRect(Hwnd(), &r, FALSE) && r.right > r.left && r.bottom > r.top;
    }
    // Types `text` at a click, ends editing, lets the view repaint and prints
    // without the dialog to out.pdf in `dir`; returns the PDF's path.
    QString EditAndPrint(const QTemporaryDir& dir, const char16_t* text)
    {
        PostChars(Hwnd(), text);
        PostEscape(Hwnd());
        Click(200, 300);
        Repaint();
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        // The output path is set just around the print command and emptied again afterwards, so
        // that a later print in the same process doesn't inherit it.
        AfxSetPrintToFile(FromQString(pdf));
        m_view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
        AfxSetPrintToFile(CString());
        return pdf;
    }
    // The print preview's page picture, its dialog at `size`, the page fitted
    // to the width or, with `whole`, all of it to the view.
    QImage GrabPreview(QSize size, bool whole)
    {
        // The command blocks while the dialog is up, so the picture is taken in the second
        // callback, which runs during the modal loop and fills this variable by reference. It
        // stays a null image if no preview was found, and callers check for that first.
        QImage shot;
        RunWithModal([&] { m_view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW); },
                     [&] {
                         auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
                         if (!dialog)
                             return;
                         dialog->resize(size);
                         if (auto* preview = dialog->findChild<QPrintPreviewWidget*>()) {
                             if (whole)
                                 preview->fitInView();
                             else
                                 preview->fitToWidth();
                             // The new size and zoom take effect through posted events; without
                             // this the grab could still show the old layout.
                             QCoreApplication::processEvents();
                             shot = preview->grab().toImage();
                         }
                         // Closing the dialog ends its modal loop, which lets the SendMessage
                         // above return.
                         dialog->reject();
                     });
        return shot;
    }
};

struct PixelCase {
    int x;
    int y;
    COLORREF color;
};

// The window is larger than the canvas by 200 pixels in width and 100 in height, so one picture
// shows the canvas, its border and the area beyond.
TEST_F(SlantpadViewTest, FirstPaintIsTheSilverCanvasWithABlackBorderAndWhiteBeyond)
{
    Make(1200, 1100);
    CRect client;
    m_view->GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 1200, 1100)); // no scroll bars take room
    EXPECT_FALSE(BarShown());
    ASSERT_NE(m_view->m_pTool, nullptr);
    EXPECT_EQ(m_view->GetTotalSize(), CSize(1000, 1000));

    const QImage shown = Shown();
    // The cases pin the edges to the pixel: column 0 and column 999 are black, 1 and 998 are
    // already silver, and 1000 is already white. The same holds for the rows.
    const PixelCase cases[] = {
        {0, 0, kBlack},      {500, 0, kBlack},     {999, 0, kBlack},     {0, 500, kBlack},
        {999, 500, kBlack},  {500, 999, kBlack},   {999, 999, kBlack},   {0, 999, kBlack},
        {1, 1, kSilver},     {500, 500, kSilver},  {998, 998, kSilver},  {998, 1, kSilver},
        {1000, 0, kWhite},   {1000, 500, kWhite},  {0, 1000, kWhite},    {500, 1000, kWhite},
        {1000, 1000, kWhite}, {1199, 1099, kWhite},
    };
    for (const PixelCase& c : cases)
        EXPECT_EQ(PixelOf(shown, c.x, c.y), c.color) << c.x << ", " << c.y;
    // The whole inside is silver: an empty text draws nothing.
    EXPECT_EQ(DarkPixels(shown, CRect(1, 1, 999, 999)), 0);
}

TEST_F(SlantpadViewTest, ScrolledViewShowsTheMatchingPartOfTheCanvas)
{
    Make(400, 300);
    EXPECT_TRUE(BarShown());
    // The target lies beyond the scroll range on purpose; the view has to stop where the canvas's
    // last row and column meet the client area's edge.
    m_view->ScrollToPosition(CPoint(1000, 1000)); // as far as the bars go
    Repaint();
    const CPoint pos = m_view->GetScrollPosition();
    // Without bars the furthest position would be 1000 - 400 = 600 and 1000 - 300 = 700. The bars
    // make the client area smaller, so the view must scroll further than that.
    ASSERT_GT(pos.x, 600);
    ASSERT_GT(pos.y, 700);
    CRect client;
    m_view->GetClientRect(&client);
    EXPECT_EQ(pos.x + client.Width(), 1000);
    EXPECT_EQ(pos.y + client.Height(), 1000);
    const QImage shown = Shown();
    // Canvas column 999 in device pixels. If the client area were 383 wide, the position would be
    // 617 and the border would show at 999 - 617 = 382, the last visible column.
    const int right = 999 - pos.x, bottom = 999 - pos.y;
    EXPECT_EQ(PixelOf(shown, right, 10), kBlack);
    EXPECT_EQ(PixelOf(shown, right - 1, 10), kSilver);
    EXPECT_EQ(PixelOf(shown, 10, bottom), kBlack);
    EXPECT_EQ(PixelOf(shown, 10, bottom - 1), kSilver);
    EXPECT_EQ(PixelOf(shown, 0, 0), kSilver);
}

TEST_F(SlantpadViewTest, ClickEditsAtTheLogicalPointOfAScrolledView)
{
    Make(400, 300);
    m_view->ScrollToPosition(CPoint(300, 200));
    Repaint();
    ASSERT_EQ(m_view->GetScrollPosition(), CPoint(300, 200));
    PostChars(Hwnd(), u"ab");
    PostEscape(Hwnd());
    // The device point plus the scroll position gives the text's start: 10 + 300 = 310 and 20 +
    // 200 = 220.
    Click(10, 20);
    ASSERT_NE(m_view->m_pTool, nullptr);
    EXPECT_EQ(m_view->m_pTool->m_ptStart, CPoint(310, 220));
    EXPECT_EQ(Lines(*m_view->m_pTool), std::vector<std::u16string>{u"ab"});
}

TEST_F(SlantpadViewTest, AfterEditingTheRepaintShowsTheTextWithoutTheFrame)
{
    Make(1200, 1100);
    PostChars(Hwnd(), u"Hello\nWorld");
    PostEscape(Hwnd());
    Click(300, 400);
    CRotatedTextTool* tool = m_view->m_pTool;
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(Lines(*tool), (std::vector<std::u16string>{u"Hello", u"World"}));
    EXPECT_EQ(tool->m_ptStart, CPoint(300, 400));
    EXPECT_EQ(tool->m_nAngle, 45);
    EXPECT_EQ(::GetFocus(), Hwnd());
    // The end of editing leaves the view invalid but not yet painted. The test needs this gap to
    // compare the editor's last picture with the view's own paint.
    EXPECT_TRUE(Invalid());

    // Before the repaint the last rendering of the editor is on the screen,
    // its frame included.
    const CRect frame = tool->m_rcBackground;
    // The frame's edges are probed pixel by pixel against silver, so the frame must have an area
    // and lie within the canvas's columns; otherwise the white beyond would count as not silver.
    ASSERT_FALSE(frame.IsRectEmpty());
    ASSERT_GT(frame.left, 0);
    ASSERT_LT(frame.right, 1000);
    // Walks the frame's top and left edges without their corners and returns how many pixels are
    // silver and how many were looked at. Expected are none silver while the frame is drawn, and
    // all of them once it is gone.
    auto edgeSilver = [&](const QImage& image) {
        int silver = 0, all = 0;
        for (int x = frame.left + 1; x < frame.right - 1; ++x, ++all)
            silver += PixelOf(image, x, frame.top) == kSilver;
        for (int y = frame.top + 1; y < frame.bottom - 1; ++y, ++all)
            silver += PixelOf(image, frame.left, y) == kSilver;
        return std::pair(silver, all);
    };
    const QImage editing = Shown();
    const auto [silverBefore, edge] = edgeSilver(editing);
    // A degenerate frame would make both counts zero and let the comparisons pass without having
    // looked at anything.
    ASSERT_GT(edge, 20);
    EXPECT_EQ(silverBefore, 0);

    Repaint();
    EXPECT_FALSE(Invalid());
    const QImage painted = Shown();
    const auto [silverAfter, edgeAfter] = edgeSilver(painted);
    EXPECT_EQ(silverAfter, edgeAfter);
    // The text is there, and nothing of it outside the frame.
    const int inside = DarkPixels(painted, CRect(frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1));
    EXPECT_GT(inside, 30);
    // The count over the whole canvas equals the count within the frame, so no ink can lie
    // anywhere else on the canvas.
    EXPECT_EQ(DarkPixels(painted, CRect(1, 1, 999, 999)), inside);
    // The text runs up and to the right at 45 degrees from the click point.
    EXPECT_GT(DarkPixels(painted, CRect(330, 330, 400, 400)), 0);
    // The opposite direction, below and to the left of the click point at (300, 400), has to stay
    // empty.
    EXPECT_EQ(DarkPixels(painted, CRect(200, 420, 290, 600)), 0);
    // The caret is gone with the end of editing.
    const CRotatedCaret* caret = FindRotatedCaret(Hwnd());
    // Both outcomes are accepted: the caret may be gone from the registry or still be there but
    // hidden.
    EXPECT_TRUE(caret == nullptr || caret->m_bHidden);
}

TEST_F(SlantpadViewTest, ScreenReadersReadTheTextLineByLineWithTheCaret)
{
    Make(1200, 1100);
    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(UserWindowWidget(Hwnd()));
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->role(), QAccessible::EditableText);
    EXPECT_TRUE(canvas->state().multiLine);
    // This pointer is fetched once, while the text is empty, and used through editing and the new
    // document. The answers must therefore come from the current text and not from a copy made
    // here.
    QAccessibleTextInterface* text = canvas->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 0);

    // The text and the caret stay readable after editing ends.
    PostChars(Hwnd(), u"Hello\nWorld");
    // After typing, the caret is behind "World", at column 5. Left moves it to column 4, Up to
    // column 4 of "Hello", and the "!" goes in there, which gives "Hell!o" with the caret at 5.
    ASSERT_TRUE(::PostMessageW(Hwnd(), WM_KEYDOWN, VK_LEFT, 1));
    ASSERT_TRUE(::PostMessageW(Hwnd(), WM_KEYDOWN, VK_UP, 1));
    ASSERT_TRUE(::PostMessageW(Hwnd(), WM_CHAR, u'!', 1));
    PostEscape(Hwnd());
    Click(300, 400);
    EXPECT_EQ(text->text(0, -1), QStringLiteral("Hell!o\nWorld"));
    EXPECT_EQ(text->cursorPosition(), 5);
    // Offsets count the line break as one character: "Hell!o" takes 0 to 5, the break is 6, and
    // "World" runs from 7 to its end at 12. The end offset is exclusive, so 7 to 9 is "Wo".
    EXPECT_EQ(text->text(7, 9), QStringLiteral("Wo"));
    int start = 0, end = 0;
    // A line may be returned with its line break, so the first one is trimmed before the
    // comparison; the last line has none.
    EXPECT_EQ(text->textAtOffset(2, QAccessible::LineBoundary, &start, &end).trimmed(), QStringLiteral("Hell!o"));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(text->textAtOffset(9, QAccessible::LineBoundary, &start, &end), QStringLiteral("World"));
    EXPECT_EQ(start, 7);
    EXPECT_EQ(end, 12);

    // A new document: the reader finds an empty text.
    m_view->OnInitialUpdate();
    EXPECT_EQ(text->characterCount(), 0);
    EXPECT_EQ(text->cursorPosition(), 0);
}

TEST_F(SlantpadViewTest, CancelledAngleDialogChangesNothingButRepaints)
{
    Make(1200, 1100);
    PostChars(Hwnd(), u"Slant");
    PostEscape(Hwnd());
    Click(300, 400);
    Repaint();
    const QImage before = Shown();
    // The view must be clean before the command, or the invalid state found afterwards would prove
    // nothing.
    ASSERT_FALSE(Invalid());

    bool opened = false;
    bool invalidated = false;
    RunWithModal(
        [&] {
            m_view->SendMessage(WM_COMMAND, kSettingsAngle, 0);
            // Read as soon as the command returns, before any later message can repaint the view
            // and clear the state.
            invalidated = Invalid();
        },
        [&] {
            QWidget* modal = QApplication::activeModalWidget();
            opened = modal != nullptr;
            SendKey(DialogFocus(m_view->m_dlgAngle), Qt::Key_Escape);
        });
    EXPECT_TRUE(opened);
    EXPECT_EQ(m_view->m_pTool->m_nAngle, 45);
    // The dialog has an angle of its own, still 0 here, apart from the tool's 45. Cancelling must
    // not copy either one to the other.
    EXPECT_EQ(m_view->m_dlgAngle.m_nAngle, 0);
    EXPECT_TRUE(invalidated);
    Repaint();
    EXPECT_EQ(Shown(), before);
}

TEST_F(SlantpadViewTest, ConfirmedAngleTurnsTheTextAtTheNextPaint)
{
    Make(1200, 1100);
    PostChars(Hwnd(), u"Slantpad");
    PostEscape(Hwnd());
    Click(300, 400);
    Repaint();
    const QImage at45 = Shown();
    // At 45 degrees the text climbs to the upper right of the anchor.
    EXPECT_GT(DarkPixels(at45, CRect(320, 300, 380, 390)), 0);

    bool invalidated = false;
    RunWithModal(
        [&] {
            m_view->SendMessage(WM_COMMAND, kSettingsAngle, 0);
            invalidated = Invalid();
        },
        [&] {
            // Confirming has to carry the typed value into the dialog's member and from there into
            // the tool; both are checked below, because the paint depends only on the tool having
            // it.
            TypeInto(AngleEdit(m_view->m_dlgAngle), QStringLiteral("90"));
            OkButton(m_view->m_dlgAngle)->click();
        });
    EXPECT_EQ(m_view->m_dlgAngle.m_nAngle, 90);
    EXPECT_EQ(m_view->m_pTool->m_nAngle, 90);
    EXPECT_TRUE(invalidated);
    Repaint();
    const QImage at90 = Shown();
    EXPECT_NE(at90, at45);
    // At 90 degrees it runs straight up from the anchor: ink just above the
    // click point, none to its right.
    EXPECT_GT(DarkPixels(at90, CRect(295, 300, 320, 400)), 0);
    // This box starts 30 pixels to the right of the click point. Text at 45 degrees would cross
    // it, so its being empty shows that the text really turned.
    EXPECT_EQ(DarkPixels(at90, CRect(330, 300, 500, 420)), 0);
}

TEST_F(SlantpadViewTest, InitialUpdateStartsAnEmptyTextAt45WhileTheDialogKeepsItsAngle)
{
    Make(1200, 1100);
    // Both angles are moved away from 45 first, so that the initial update can be seen to reset
    // the tool's angle while leaving the dialog's alone.
    m_view->m_dlgAngle.m_nAngle = 30;
    m_view->m_pTool->SetAngle(30);
    PostChars(Hwnd(), u"abc");
    PostEscape(Hwnd());
    Click(300, 400);
    Repaint();
    ASSERT_GT(DarkPixels(Shown(), CRect(1, 1, 999, 999)), 0);

    m_view->SendMessage(WM_INITIALUPDATE);
    Repaint();
    ASSERT_NE(m_view->m_pTool, nullptr);
    EXPECT_EQ(Lines(*m_view->m_pTool), std::vector<std::u16string>{u""});
    EXPECT_EQ(m_view->m_pTool->m_nAngle, 45);
    EXPECT_EQ(m_view->m_dlgAngle.m_nAngle, 30);
    EXPECT_EQ(DarkPixels(Shown(), CRect(1, 1, 999, 999)), 0);
}

TEST_F(SlantpadViewTest, FontCommandDoesNothing)
{
    Make(600, 500);
    CRotatedTextTool* tool = m_view->m_pTool;
    const QImage before = Shown();
    m_view->SendMessage(WM_COMMAND, kSettingsFont, 0);
    // The same pointer means that the command didn't replace the tool, which would have lost the
    // text.
    EXPECT_EQ(m_view->m_pTool, tool);
    EXPECT_EQ(tool->m_nAngle, 45);
    EXPECT_FALSE(Invalid());
    EXPECT_EQ(Shown(), before);
}

TEST_F(SlantpadViewTest, ClickAndAngleCommandBeforeTheFirstInitialUpdateDoNothing)
{
    // The last argument holds back the initial update, which is what creates the tool; until then
    // m_pTool is null and the handlers have to cope with that.
    Make(600, 500, false);
    ASSERT_EQ(m_view->m_pTool, nullptr);
    PostChars(Hwnd(), u"x");
    PostEscape(Hwnd());
    Click(100, 100);
    EXPECT_EQ(m_view->m_pTool, nullptr);
    EXPECT_EQ(FindRotatedCaret(Hwnd()), nullptr);
    // A click that starts no tracking must not leave the mouse captured either.
    EXPECT_EQ(::GetCapture(), nullptr);

    bool opened = false;
    RunWithModal([&] { m_view->SendMessage(WM_COMMAND, kSettingsAngle, 0); },
                 [&] {
                     opened = QApplication::activeModalWidget() != nullptr;
                     // Reached only if the dialog opens against expectation: closing it lets the
                     // test fail instead of hanging in the modal loop.
                     if (QWidget* w = QApplication::activeModalWidget())
                         w->close();
                 });
    EXPECT_FALSE(opened);
    EXPECT_EQ(m_view->m_pTool, nullptr);
    queuepump::Drain(); // the queued keys find no tracking loop and go to the view
}

TEST_F(SlantpadViewTest, PrintingDrawsTheCanvasStraightOntoThePrinterDC)
{
    Make(1200, 1100);
    PostChars(Hwnd(), u"Print");
    PostEscape(Hwnd());
    Click(300, 400);
    Repaint();

    QImage page(1200, 1100, QImage::Format_RGB32);
    // The page starts out blue, so the white found at (1100, 500) must have been painted by OnDraw
    // and can't be mere untouched paper.
    page.fill(QColor(0, 0, 255));
    CDC printer;
    ASSERT_TRUE(printer.Attach(GdiCreatePaintDeviceDC(&page)));
    // No print job is running here, so the flag is set by hand to make the DC look like a
    // printer's to OnDraw.
    printer.m_bPrinting = TRUE;
    m_view->OnDraw(&printer);
    // The DC paints on the image, so it is ended before the pixels are read.
    printer.DeleteDC();
    EXPECT_EQ(PixelOf(page, 0, 0), kBlack);
    EXPECT_EQ(PixelOf(page, 500, 500), kSilver);
    EXPECT_EQ(PixelOf(page, 1100, 500), kWhite);
    EXPECT_GT(DarkPixels(page, CRect(300, 300, 400, 400)), 0);
}


// ---- printing at a readable size ----

struct PdfPage {
    QString pageSize;  // as pdfinfo names it
    int images = -1;   // raster images on the page (pdfimages -list)
    QImage pixels;     // at kPdfDpi
};
// One pixel is 25.4 / 100 = 0.254 mm at this resolution, so an A4 page is about 827 pixels wide.
constexpr int kPdfDpi = 100;

// Runs a command line program and returns its standard output. A program that can't be started,
// takes more than a minute or exits with an error gives a null string.
QString RunTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

PdfPage ReadPdf(const QString& pdf, const QString& dir)
{
    PdfPage page;
    for (const QString& line : RunTool(QStringLiteral("pdfinfo"), {pdf}).split(u'\n'))
        if (line.startsWith(QStringLiteral("Page size:")))
            page.pageSize = line.mid(10).trimmed();
    const QStringList list = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(u'\n');
    // With one picture the output splits into two header lines, its own line and the empty piece
    // after the last newline: 4 - 3 = 1.
    page.images = std::max(0, int(list.size()) - 3); // two header lines and the last newline
    const QString prefix = QDir(dir).filePath(QStringLiteral("page"));
    // With -singlefile the page number is left out of the file name, so the picture is exactly the
    // prefix plus ".png". If it wasn't written, the image loaded below is null, which the tests
    // assert against.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(kPdfDpi),
                                        QStringLiteral("-singlefile"), pdf, prefix});
    page.pixels = QImage(prefix + QStringLiteral(".png"));
    return page;
}

// Accepts 183 to 201 in each channel, since rendering and scaling can shift the canvas's 192 a
// little.
bool IsSilverish(QRgb p)
{
    return std::abs(qRed(p) - 192) < 10 && std::abs(qGreen(p) - 192) < 10 && std::abs(qBlue(p) - 192) < 10;
}

// The first and last pixel of the silver run through x in row y, the
// border's pixels included.
std::pair<int, int> SilverSpan(const QImage& image, int y, int x)
{
    // A start that isn't on silver gives -1 for both ends, so callers check the left end before
    // they use the span.
    if (!IsSilverish(image.pixel(x, y)))
        return {-1, -1};
    int first = x, last = x;
    while (first > 0 && IsSilverish(image.pixel(first - 1, y)))
        --first;
    while (last + 1 < image.width() && IsSilverish(image.pixel(last + 1, y)))
        ++last;
    // One pixel is added on each side for the border: silver from 41 to 786 gives 40 and 787.
    return {first - 1, last + 1};
}

TEST_F(SlantpadViewTest, PrintedCanvasSpansThePrintableWidthOfAnA4PageAsVectors)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    Make(600, 500);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The printer object is shared by the application, so the test sets the paper itself and
    // doesn't rely on what ran before.
    AfxGetPrinter()->setPageSize(QPageSize(QPageSize::A4));
    AfxGetPrinter()->setPageOrientation(QPageLayout::Portrait);
    const QString pdf = EditAndPrint(dir, u"Print me");
    ASSERT_FALSE(AfxLastPrintFailed());

    const PdfPage page = ReadPdf(pdf, dir.path());
    EXPECT_TRUE(page.pageSize.contains(QStringLiteral("A4"))) << page.pageSize.toStdString();
    EXPECT_EQ(page.images, 0) << "the canvas and its text are drawn as shapes, not as a picture";
    ASSERT_FALSE(page.pixels.isNull());
    // A row through the canvas: its silver spans 180 to 200 mm of the 210.
    const auto [left, right] = SilverSpan(page.pixels, page.pixels.height() / 4, page.pixels.width() / 2);
    ASSERT_GE(left, 0);
    // Both ends belong to the span, hence the + 1: 40 to 787 is 748 pixels, and 748 * 0.254 is 190
    // mm.
    const double mm = (right - left + 1) * 25.4 / kPdfDpi;
    EXPECT_GE(mm, 180.0);
    EXPECT_LE(mm, 200.0);
    std::printf("printed canvas: %.1f mm wide on an A4 page of %.1f mm\n", mm,
                page.pixels.width() * 25.4 / kPdfDpi);
    // The text is there, at a size one can read: its ink spans more than
    // 1 mm in height (16 units on 190 mm is about 3 mm).
    int top = INT_MAX, bottom = -1;
    // Looks for the highest and lowest row with ink. The columns stay 5 pixels clear of the side
    // borders, and a row counts only if it is silver just inside the left border, which leaves out
    // the top and bottom borders and the paper.
    for (int y = 0; y < page.pixels.height(); ++y)
        for (int x = left + 5; x < right - 5; ++x)
            if (y > 5 && qGray(page.pixels.pixel(x, y)) < 100 && IsSilverish(page.pixels.pixel(left + 2, y))) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(bottom, 0) << "no text on the page";
    EXPECT_GT((bottom - top + 1) * 25.4 / kPdfDpi, 1.0);
}

TEST_F(SlantpadViewTest, PrintPreviewShowsTheCanvasAtThePrintedProportion)
{
    Make(600, 500);
    AfxGetPrinter()->setPageSize(QPageSize(QPageSize::A4));
    AfxGetPrinter()->setPageOrientation(QPageLayout::Portrait);
    const QImage shot = GrabPreview(QSize(700, 900), false);
    ASSERT_FALSE(shot.isNull());
    // The page is the white run of a row through the canvas; the canvas its silver.
    const int y = shot.height() / 3;
    const auto [left, right] = SilverSpan(shot, y, shot.width() / 2);
    ASSERT_GE(left, 0) << "the preview shows no canvas";
    // Walks outward from the canvas's border over the white paper until something darker, the
    // surroundings of the page, begins.
    int pageLeft = left, pageRight = right;
    while (pageLeft > 0 && qGray(shot.pixel(pageLeft - 1, y)) > 240)
        --pageLeft;
    while (pageRight + 1 < shot.width() && qGray(shot.pixel(pageRight + 1, y)) > 240)
        ++pageRight;
    // A ratio is compared because the preview's zoom is unknown. The bounds are the printed test's
    // 180 and 200 mm over the paper's 210, about 0.86 to 0.95.
    const double share = double(right - left + 1) / double(pageRight - pageLeft + 1);
    EXPECT_GE(share, 180.0 / 210.0) << left << ".." << right << " on " << pageLeft << ".." << pageRight;
    EXPECT_LE(share, 200.0 / 210.0) << left << ".." << right << " on " << pageLeft << ".." << pageRight;
}

// ---- the whole canvas on every page ----

// Where the canvas is in a picture of a page: the box of its silver and the
// border's pixels just outside it, and whether paper shows beyond each side.
struct CanvasOnPage {
    QRect silver;
    bool borderAllRound = false;
    bool paperAllRound = false;
    // Collects what didn't match, for the failure message. It also takes part in the result:
    // borderAllRound needs it to be empty.
    QString detail;
};

// The canvas is found from a point on its silver, by the silver runs
// through that point's row and column.
CanvasOnPage FindCanvas(const QImage& image, QPoint from)
{
    CanvasOnPage found;
    // Returning here leaves the rectangle invalid, which is how callers tell that no canvas was
    // found.
    if (!image.rect().contains(from) || !IsSilverish(image.pixel(from))) {
        found.detail = QStringLiteral("no silver at the starting point");
        return found;
    }
    // The four runs go out from the starting point until the silver ends. If ink stops one before
    // the border does, the side check below notices: behind the ink comes silver again, not white
    // paper.
    int left = from.x(), right = from.x(), top = from.y(), bottom = from.y();
    while (left > 0 && IsSilverish(image.pixel(left - 1, from.y())))
        --left;
    while (right + 1 < image.width() && IsSilverish(image.pixel(right + 1, from.y())))
        ++right;
    while (top > 0 && IsSilverish(image.pixel(from.x(), top - 1)))
        --top;
    while (bottom + 1 < image.height() && IsSilverish(image.pixel(from.x(), bottom + 1)))
        ++bottom;
    found.silver = QRect(QPoint(left, top), QPoint(right, bottom));
    for (const QPoint corner : {found.silver.topLeft(), found.silver.topRight(), found.silver.bottomLeft(),
                                found.silver.bottomRight()})
        if (!IsSilverish(image.pixel(corner)))
            found.detail += QStringLiteral("not a box at %1,%2; ").arg(corner.x()).arg(corner.y());
    // Across the middle of each side: the border, darker than silver, then
    // the page's white within a few pixels.
    auto side = [&](int x, int y, int dx, int dy, const char* name) {
        // Steps outward at most six pixels and wants dark first, then white. Silver at 192 is
        // neither below 150 nor above 235, so blended pixels between the border and the paper are
        // passed over without deciding anything.
        bool border = false, paper = false;
        for (int step = 1; step <= 6; ++step) {
            const int px = x + dx * step, py = y + dy * step;
            if (px < 0 || py < 0 || px >= image.width() || py >= image.height())
                break;
            const int gray = qGray(image.pixel(px, py));
            if (!border && gray < 150)
                border = true;
            else if (border && gray > 235) {
                paper = true;
                break;
            }
        }
        if (!border || !paper)
            found.detail += QStringLiteral("%1: border %2, paper %3; ").arg(QLatin1String(name)).arg(border).arg(paper);
        return std::pair{border, paper};
    };
    const int midX = (left + right) / 2, midY = (top + bottom) / 2;
    const std::pair<bool, bool> sides[] = {side(left, midY, -1, 0, "left"), side(right, midY, 1, 0, "right"),
                                           side(midX, top, 0, -1, "top"), side(midX, bottom, 0, 1, "bottom")};
    // Since the detail text must be empty, a corner that isn't silver or a side without paper
    // fails this flag too, even where all four borders were seen.
    found.borderAllRound = found.detail.isEmpty() &&
                           std::all_of(std::begin(sides), std::end(sides), [](auto s) { return s.first; });
    found.paperAllRound = std::all_of(std::begin(sides), std::end(sides), [](auto s) { return s.second; });
    return found;
}

struct PaperCase {
    const char* name;
    QPageSize::PageSizeId size;
    QPageLayout::Orientation orientation;
};

// GoogleTest finds this overload by the parameter's type and prints the case's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const PaperCase& c, std::ostream* os)
{
    *os << c.name;
}

// Runs each TEST_P below once for every paper in the list at the end, with the shared printer set
// to that paper beforehand.
class SlantpadViewPaper : public SlantpadViewTest, public ::testing::WithParamInterface<PaperCase> {
protected:
    void SetUp() override
    {
        SlantpadViewTest::SetUp();
        AfxGetPrinter()->setPageSize(QPageSize(GetParam().size));
        AfxGetPrinter()->setPageOrientation(GetParam().orientation);
    }
    void TearDown() override
    {
        // The printer outlives the test, so it is put back to A4 portrait for the tests that
        // follow.
        AfxGetPrinter()->setPageSize(QPageSize(QPageSize::A4));
        AfxGetPrinter()->setPageOrientation(QPageLayout::Portrait);
        SlantpadViewTest::TearDown();
    }
    // The printable area's shorter side, which the canvas fills.
    static double ShorterSideMm()
    {
        // The paint rectangle is the page without its margins, in the current orientation. With
        // margins of 10 mm, A4 gives 190 mm both upright and on its side.
        const QSizeF mm = AfxGetPrinter()->pageLayout().paintRect(QPageLayout::Millimeter).size();
        return std::min(mm.width(), mm.height());
    }
};

TEST_P(SlantpadViewPaper, ThePrintedPdfShowsTheWholeCanvasWithItsBorder)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    Make(600, 500);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = EditAndPrint(dir, u"Fits\nthe page");
    ASSERT_FALSE(AfxLastPrintFailed());

    const PdfPage page = ReadPdf(pdf, dir.path());
    ASSERT_FALSE(page.pixels.isNull());
    // Comparing the two conditions checks both ways: a landscape case must be wider than high, and
    // a portrait case must not be.
    EXPECT_EQ(page.pixels.width() > page.pixels.height(), GetParam().orientation == QPageLayout::Landscape);
    // The text starts at (200, 300) on a canvas of 1000 by 1000, well away from the middle, so the
    // search can start on plain silver at the page's center.
    const CanvasOnPage canvas = FindCanvas(page.pixels, page.pixels.rect().center());
    ASSERT_TRUE(canvas.silver.isValid()) << canvas.detail.toStdString();
    EXPECT_TRUE(canvas.borderAllRound) << canvas.detail.toStdString();
    EXPECT_TRUE(canvas.paperAllRound) << canvas.detail.toStdString();
    // Square, the shorter side of the printable area long, a margin inside the paper.
    const double widthMm = canvas.silver.width() * 25.4 / kPdfDpi;
    const double heightMm = canvas.silver.height() * 25.4 / kPdfDpi;
    EXPECT_NEAR(widthMm, heightMm, 1.0);
    // The measured box is the silver without the border, so it falls slightly short of the full
    // side; the 2 mm leave room for that and for rounding to pixels.
    EXPECT_NEAR(widthMm, ShorterSideMm(), 2.0);
    EXPECT_GE(canvas.silver.left() * 25.4 / kPdfDpi, 9.0);
    EXPECT_GE(canvas.silver.top() * 25.4 / kPdfDpi, 9.0);
    // The box's right column is part of it, so width - 1 - right is the number of pixels beyond
    // it.
    EXPECT_GE((page.pixels.width() - 1 - canvas.silver.right()) * 25.4 / kPdfDpi, 9.0);
    EXPECT_GE((page.pixels.height() - 1 - canvas.silver.bottom()) * 25.4 / kPdfDpi, 9.0);
}

TEST_P(SlantpadViewPaper, PrintPreviewShowsTheWholeCanvasWithItsBorder)
{
    Make(600, 500);
    const QImage shot = GrabPreview(QSize(2600, 2600), true);
    ASSERT_FALSE(shot.isNull());
    const CanvasOnPage canvas = FindCanvas(shot, shot.rect().center());
    ASSERT_TRUE(canvas.silver.isValid()) << canvas.detail.toStdString();
    EXPECT_TRUE(canvas.borderAllRound) << canvas.detail.toStdString();
    EXPECT_TRUE(canvas.paperAllRound) << canvas.detail.toStdString();
    EXPECT_NEAR(canvas.silver.width(), canvas.silver.height(), 3);
    // The page is the white run through the canvas's middle row and column:
    // the canvas takes the share of it that the printed page gives it.
    const QSizeF paper = AfxGetPrinter()->pageLayout().fullRect(QPageLayout::Millimeter).size();
    // The share is taken along the paper's longer side, where more paper shows beside the canvas.
    // For A4 with 10 mm margins it is 190 / 297, about 0.64.
    const double shorterShare = ShorterSideMm() / std::max(paper.width(), paper.height());
    const QPoint mid = canvas.silver.center();
    const bool wide = GetParam().orientation == QPageLayout::Landscape;
    // Landscape is measured along the middle row, portrait along the middle column, so that the
    // walk follows the longer side in either case.
    int from = wide ? canvas.silver.left() : canvas.silver.top();
    int to = wide ? canvas.silver.right() : canvas.silver.bottom();
    auto white = [&](int t) { return qGray(wide ? shot.pixel(t, mid.y()) : shot.pixel(mid.x(), t)) > 235; };
    const int limit = wide ? shot.width() : shot.height();
    // Past the border to the paper's edge on both sides.
    while (from > 0 && !white(from - 1))
        --from;
    while (from > 0 && white(from - 1))
        --from;
    while (to + 1 < limit && !white(to + 1))
        ++to;
    while (to + 1 < limit && white(to + 1))
        ++to;
    const double share = double(wide ? canvas.silver.width() : canvas.silver.height()) / double(to - from + 1);
    EXPECT_NEAR(share, shorterShare, 0.03) << from << ".." << to;
}

// The last argument turns each case's name into the end of the test's name, so the names must be
// unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Papers, SlantpadViewPaper,
                         ::testing::Values(PaperCase{"A4Portrait", QPageSize::A4, QPageLayout::Portrait},
                                           PaperCase{"A4Landscape", QPageSize::A4, QPageLayout::Landscape},
                                           PaperCase{"LetterPortrait", QPageSize::Letter, QPageLayout::Portrait},
                                           PaperCase{"LetterLandscape", QPageSize::Letter, QPageLayout::Landscape}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
