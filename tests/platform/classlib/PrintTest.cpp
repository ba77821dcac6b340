// Printing a view: the print commands run OnPreparePrinting and the print
// loop on a printer DC, one OnDraw per page; output goes through Qt Print
// Support (here to PDF files, rendered back with pdftoppm); print preview
// shows the same page and leaves the document alone; direct printing without
// a printer reports one message and fails.
#include "AfxPrinting.h"
#include "CBrush.h"
#include "CCreateContext.h"
#include "CDocument.h"
#include "CScrollView.h"
#include "CStringQt.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

// Draws a black block over the top-left quarter of the page when printing,
// and records what each OnDraw saw.
class PrintView : public CScrollView {
public:
    int screenDraws = 0;
    int printDraws = 0;
    // Counts the OnPrepareDC calls that carry a CPrintInfo. Screen painting passes none, so
    // repaints of the view do not disturb the count.
    int preparedPages = 0;
    CSize pageSize;
    // Starts at a value that no test expects, so a check against (0, 0) passes only after a
    // printed OnDraw has stored the real origin.
    CPoint viewportOrigin{-1, -1};

    void OnInitialUpdate() override
    {
        CScrollView::OnInitialUpdate();
        // The document has to be larger than the 300 x 200 view of the fixture, or the tests could
        // not scroll to positions such as (300, 200).
        SetScrollSizes(MM_TEXT, CSize(1000, 1000));
    }
    void OnPrepareDC(CDC* dc, CPrintInfo* info) override
    {
        CScrollView::OnPrepareDC(dc, info);
        if (info)
            ++preparedPages;
    }
    void OnDraw(CDC* dc) override
    {
        // A screen pass returns before it touches the recorded values, so viewportOrigin and
        // pageSize keep what the last printed page saw even if the view is repainted afterwards.
        if (!dc->IsPrinting()) {
            ++screenDraws;
            return;
        }
        ++printDraws;
        viewportOrigin = dc->GetViewportOrg();
        pageSize = CSize(dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
        // In MM_TEXT one logical unit is one device pixel, so half of HORZRES and VERTRES can be
        // used directly as coordinates. This holds with the viewport origin at (0, 0), which the
        // tests check separately.
        dc->FillSolidRect(0, 0, pageSize.cx / 2, pageSize.cy / 2, RGB(0, 0, 0));
    }
    DECLARE_MESSAGE_MAP()
};

// Both print commands share one handler. The tests tell them apart by their effect: ID_FILE_PRINT
// brings up a print dialog, ID_FILE_PRINT_DIRECT goes straight to the job.
BEGIN_MESSAGE_MAP(PrintView, CScrollView)
    ON_COMMAND(ID_FILE_PRINT, &CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, &CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, &CView::OnFilePrintPreview)
END_MESSAGE_MAP()

class PrintDocument : public CDocument {
public:
    // The documents here are fixture members or locals. A document that deleted itself when its
    // last view goes would free memory that was never allocated with new.
    PrintDocument() { m_bAutoDelete = FALSE; }
};

// The pages of a PDF rendered at 50 dots per inch, first page first.
QList<QImage> RenderPdf(const QString& pdf, const QString& dir)
{
    QProcess p;
    // pdftoppm writes one numbered PNG per page, using the last argument as the start of the file
    // name. The numbers are padded, so sorting by name below gives page order.
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"), pdf,
                                         QDir(dir).filePath(QStringLiteral("page"))});
    // A missing program, a timeout after 60 seconds or a non-zero exit code all give an empty
    // list, which ExpectPrintedPage reports as a wrong page count.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QList<QImage> pages;
    // The pattern picks up whatever page images lie in the directory, so rendering a second PDF
    // into the same one could mix pages. Each test has its own temporary directory and renders
    // once.
    for (const QString& name : QDir(dir).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name))
        pages << QImage(QDir(dir).filePath(name));
    return pages;
}

// Dark is grey 0 to 63 and light is 193 to 255. The gap between them makes a blurred or half-toned
// pixel fail either check instead of passing by chance.
bool IsDark(QRgb p)
{
    return qGray(p) < 64;
}

bool IsLight(QRgb p)
{
    return qGray(p) > 192;
}

// Runs each test with a fresh frame, view, document and directory. The printer, the print-to-file
// name, the direct printer name and the failure flag are shared by the whole process, so SetUp
// puts them back to a known state.
class PrintTest : public ::testing::Test {
protected:
    CWnd frame;
    // Not owned by the fixture: the view deletes itself with its window, so the pointer must not
    // be used once the frame is destroyed.
    PrintView* view = nullptr;
    PrintDocument doc;
    QTemporaryDir dir;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        AfxSetPrintToFile(CString());
        AfxSetDirectPrinterName(CString());
        // The variable is a second source for the output file, so it has to go along with the
        // explicit name, or a value from the shell would redirect the jobs.
        qunsetenv("SLANTPAD_PRINT_TO_FILE");
        // AfxGetPrinter gives access to settings that outlast a test. The print setup test leaves
        // the orientation at landscape, for example, and the next test must start in portrait.
        QPrinter* printer = AfxGetPrinter();
        printer->setOutputFileName(QString());
        // QPrinter switches to PDF output when it is given a .pdf file name, so the format is
        // reset along with the name.
        printer->setOutputFormat(QPrinter::NativeFormat);
        printer->setPageOrientation(QPageLayout::Portrait);

        ASSERT_TRUE(frame.CreateEx(0, nullptr, u"print", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400, nullptr,
                                   nullptr));
        view = new PrintView;
        CCreateContext context;
        // Create hands this context to the view, which is how the view joins the document.
        context.m_pCurrentDoc = &doc;
        ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &frame, 0xE900,
                                 &context));
        // Runs OnInitialUpdate, which sets the scroll sizes. Without them the later calls to
        // ScrollToPosition would have no range to move in.
        view->SendMessage(WM_INITIALUPDATE);
        view->UpdateWindow();
        AfxSetLastPrintFailed(FALSE);
    }

    void TearDown() override
    {
        // The window has to go while doc still exists. Members are destroyed in reverse order, so
        // without this doc would be gone before the frame and the view attached to it.
        if (frame.GetSafeHwnd())
            frame.DestroyWindow();
        AfxSetPrintToFile(CString());
        AfxSetDirectPrinterName(CString());
        qunsetenv("SLANTPAD_PRINT_TO_FILE");
    }

    QString Pdf() const { return dir.filePath(QStringLiteral("out.pdf")); }

    // An ASSERT in here ends this helper, not the test that called it; the test is still marked as
    // failed and carries on.
    void ExpectPrintedPage(const QString& pdf, bool landscape = false)
    {
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pdf.toStdString();
        EXPECT_TRUE(file.read(5) == "%PDF-");
        const QList<QImage> pages = RenderPdf(pdf, dir.path());
        ASSERT_EQ(pages.size(), 1); // one page, as the view's page count is unknown
        const QImage& page = pages.first();
        EXPECT_EQ(page.width() > page.height(), landscape);
        // The block covers the top-left quarter of the printable area, which
        // starts a margin inside the paper.
        const int w = page.width(), h = page.height();
        // With equal margins the block ends at the middle of the paper, so points at one and three
        // quarters keep well away from its edges. A page of 400 x 600 pixels is probed at x 100
        // and 300 and at y 150 and 450.
        EXPECT_TRUE(IsDark(page.pixel(w / 4, h / 4)));
        EXPECT_TRUE(IsLight(page.pixel(w * 3 / 4, h / 4)));
        EXPECT_TRUE(IsLight(page.pixel(w / 4, h * 3 / 4)));
        EXPECT_TRUE(IsLight(page.pixel(w * 3 / 4, h * 3 / 4)));
    }
};

TEST_F(PrintTest, DirectPrintingToAPdfFileDrawsTheViewOnce)
{
    // If the scroll offset leaked into the printer DC, the recorded viewport origin would be
    // (-300, -200) instead of (0, 0).
    view->ScrollToPosition(CPoint(300, 200));
    AfxSetPrintToFile(FromQString(Pdf()));
    // SendMessage returns after the handler has run, so the job is finished and its results can be
    // checked at once.
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    EXPECT_FALSE(AfxLastPrintFailed());
    EXPECT_EQ(view->printDraws, 1);
    EXPECT_EQ(view->preparedPages, 2); // the second one ends the job
    // A page starts at the document's origin whatever the scroll position.
    EXPECT_EQ(view->viewportOrigin, CPoint(0, 0));
    // The view is just 300 pixels wide, so a width above 1000 shows that the size came from the
    // printer DC.
    EXPECT_GT(view->pageSize.cx, 1000);
    ExpectPrintedPage(Pdf());
}

TEST_F(PrintTest, EnvironmentVariableSendsDirectJobsToAPdfFile)
{
    qputenv("SLANTPAD_PRINT_TO_FILE", Pdf().toUtf8());
    // SetUp cleared the explicit name, so the getter falls back to the variable.
    EXPECT_EQ(AfxGetPrintToFile(), FromQString(Pdf()));
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    EXPECT_FALSE(AfxLastPrintFailed());
    ExpectPrintedPage(Pdf());
}

struct FailureCase {
    const char16_t* printerName; // empty: the default printer
    // UTF-8 text that the message box must contain.
    const char* messagePart;
};

class PrintWithoutPrinter : public PrintTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PrintWithoutPrinter, DirectPrintingReportsOneMessageAndFails)
{
    const FailureCase c = GetParam();
    // Just the default-printer case depends on the machine; the made-up name must fail whether or
    // not printers are installed.
    if (QString::fromUtf16(c.printerName).isEmpty() && !QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    AfxSetDirectPrinterName(CString(c.printerName));
    QStringList messages;
    // The driver has to exist before the command is sent, because SendMessage does not return
    // until the message box has been closed.
    ModalDriver driver(
        [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages << box->text();
                box->accept();
            }
        },
        CloseActiveModal);
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    EXPECT_TRUE(AfxLastPrintFailed());
    // An ASSERT, because first() below must not be called on an empty list.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QString::fromUtf8(c.messagePart))) << messages.first().toStdString();
    EXPECT_EQ(view->printDraws, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Printers, PrintWithoutPrinter,
                         ::testing::Values(FailureCase{u"", "没有可用的打印机"},
                                           FailureCase{u"NoSuchPrinter-42", "NoSuchPrinter-42"}));

TEST_F(PrintTest, TheNextJobSucceedsAfterAFailedOne)
{
    // Starting from TRUE makes the check below pass only if the job itself resets the flag.
    AfxSetLastPrintFailed(TRUE);
    AfxSetPrintToFile(FromQString(Pdf()));
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    EXPECT_FALSE(AfxLastPrintFailed());
}

TEST_F(PrintTest, CancellingThePrintDialogPrintsNothingAndIsNoFailure)
{
    bool sawPrintDialog = false;
    ModalDriver driver(
        [&] {
            if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                sawPrintDialog = true;
                dialog->reject();
            }
        },
        CloseActiveModal);
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    EXPECT_TRUE(sawPrintDialog);
    EXPECT_EQ(view->printDraws, 0);
    // Cancelling is the user's choice, so it must not be reported like a missing printer.
    EXPECT_FALSE(AfxLastPrintFailed());
}

TEST_F(PrintTest, ThePrintDialogOffersThePdfFileOfTheEnvironment)
{
    qputenv("SLANTPAD_PRINT_TO_FILE", Pdf().toUtf8());
    QString offered;
    ModalDriver driver(
        [&] {
            if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                // Read before accept, so the name is what the dialog was opened with and not
                // something the job set later.
                offered = dialog->printer()->outputFileName();
                dialog->accept();
            }
        },
        CloseActiveModal);
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    EXPECT_EQ(offered, Pdf());
    EXPECT_EQ(view->printDraws, 1);
    EXPECT_FALSE(AfxLastPrintFailed());
    ExpectPrintedPage(Pdf());
}

TEST_F(PrintTest, PreviewShowsThePageAndClosesWithoutChangingTheDocument)
{
    doc.SetModifiedFlag(FALSE);
    view->ScrollToPosition(CPoint(120, 80));
    // Stays at -1 if the preview widget is not found, which differs from a preview with no pages.
    int pages = -1;
    bool sawPreview = false;
    ModalDriver driver(
        [&] {
            if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
                sawPreview = true;
                // The page count is read while the dialog is open, since it is gone after the
                // command returns.
                if (auto* preview = dialog->findChild<QPrintPreviewWidget*>())
                    pages = preview->pageCount();
                dialog->reject();
            }
        },
        CloseActiveModal);
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    EXPECT_TRUE(sawPreview);
    EXPECT_EQ(pages, 1);
    // The preview may ask for its pages more than once, so the number of draws has a lower limit
    // but no exact value.
    EXPECT_GE(view->printDraws, 1);
    EXPECT_EQ(view->viewportOrigin, CPoint(0, 0));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(view->GetDocument(), &doc);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(120, 80));
    EXPECT_FALSE(AfxLastPrintFailed());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(::IsWindow(view->GetSafeHwnd()));
}

TEST_F(PrintTest, PreviewShowsAsManyPagesSideBySideAsTheSettingSays)
{
    std::vector<QPrintPreviewWidget::ViewMode> modes;
    for (UINT pages : {2u, 1u}) {
        AfxSetPreviewPages(pages);
        ModalDriver driver(
            [&] {
                if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
                    if (auto* preview = dialog->findChild<QPrintPreviewWidget*>())
                        modes.push_back(preview->viewMode());
                    dialog->reject();
                }
            },
            CloseActiveModal);
        view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    }
    // The setting is shared by the process, so it goes back to one page for the tests that follow.
    AfxSetPreviewPages(1);
    // The order matches the loop: two pages, then one. A preview that never opened would leave the
    // list shorter and fail here too.
    EXPECT_EQ(modes, (std::vector<QPrintPreviewWidget::ViewMode>{QPrintPreviewWidget::FacingPagesView,
                                                                 QPrintPreviewWidget::SinglePageView}));
}

TEST_F(PrintTest, PrintSetupChoiceStaysForLaterJobs)
{
    bool changed = false;
    ModalDriver driver(
        [&] {
            if (auto* dialog = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget())) {
                // The button is found by its object name inside Qt's own dialog. The flag lets the
                // test tell a button that was not found from a choice that was not kept.
                if (auto* landscape = dialog->findChild<QRadioButton*>(QStringLiteral("landscape"))) {
                    landscape->click();
                    changed = true;
                }
                dialog->accept();
            }
        },
        CloseActiveModal);
    EXPECT_TRUE(AfxPrintSetupDialog(&frame));
    ASSERT_TRUE(changed);
    EXPECT_EQ(AfxGetPrinter()->pageLayout().orientation(), QPageLayout::Landscape);

    AfxSetPrintToFile(FromQString(Pdf()));
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    // The direct job shows no dialog, so a page wider than high proves that it used the stored
    // orientation.
    ExpectPrintedPage(Pdf(), true);
}

TEST(ViewDocument, ViewJoinsTheCreationContextsDocumentAndLeavesItWithItsWindow)
{
    // Declared before the frame so that it is destroyed after it, also when an ASSERT leaves the
    // test early.
    PrintDocument doc;
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"doc", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
    auto* view = new PrintView;
    CCreateContext context;
    context.m_pCurrentDoc = &doc;
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &frame, 0xE900, &context));
    EXPECT_EQ(view->GetDocument(), &doc);
    // Stops here on a wrong size, because front() on an empty list is undefined.
    ASSERT_EQ(doc.GetViews().size(), 1u);
    EXPECT_EQ(doc.GetViews().front(), view);
    frame.DestroyWindow(); // the view deletes itself
    EXPECT_TRUE(doc.GetViews().empty());
}

} // namespace
