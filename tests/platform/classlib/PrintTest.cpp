// Printing a view: the print commands run OnPreparePrinting and the print
// loop on a printer DC, one OnDraw per page; output goes through Qt Print
// Support (here to PDF files, rendered back with pdftoppm); print preview
// shows the same page and leaves the document alone; direct printing without
// a printer reports one message and fails; a PDF that cannot be written says
// why, and a PDF that can carries the document's title.
#include "AfxPrintFile.h"
#include "AfxPrinting.h"
#include "CBrush.h"
#include "CCreateContext.h"
#include "CDocument.h"
#include "CFile.h"
#include "CScrollView.h"
#include "CStringQt.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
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
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Draws a black block over the top-left quarter of the page when printing,
// and records what each OnDraw saw.
class PrintView : public CScrollView {
public:
    // The fixture makes a new view for each test, so these counts start at zero and cover that one
    // test's draws.
    int screenDraws = 0;
    int printDraws = 0;
    int preparedPages = 0;
    CSize pageSize;
    // Starts at a point that no test expects, so a check for (0, 0) cannot pass unless a printing
    // draw has stored the real origin.
    CPoint viewportOrigin{-1, -1};

    void OnInitialUpdate() override
    {
        CScrollView::OnInitialUpdate();
        // The range is larger than the 300 by 200 window that the fixture creates, so
        // ScrollToPosition has room to move the view.
        SetScrollSizes(MM_TEXT, CSize(1000, 1000));
    }
    void OnPrepareDC(CDC* dc, CPrintInfo* info) override
    {
        CScrollView::OnPrepareDC(dc, info);
        // Screen painting passes a null info, so this counts the print loop's calls. The call that
        // ends a job is counted too: a one-page job gives 2.
        if (info)
            ++preparedPages;
    }
    void OnDraw(CDC* dc) override
    {
        if (!dc->IsPrinting()) {
            ++screenDraws;
            return;
        }
        ++printDraws;
        // Origin and page size are overwritten by each printing draw, so after a job or a preview
        // they hold what the last one saw.
        viewportOrigin = dc->GetViewportOrg();
        pageSize = CSize(dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
        // The block follows the device's own size: a page of 1000 by 1414 units gets a block of
        // 500 by 707. ExpectPrintedPage relies on this when it samples the quarters.
        dc->FillSolidRect(0, 0, pageSize.cx / 2, pageSize.cy / 2, RGB(0, 0, 0));
    }
    DECLARE_MESSAGE_MAP()
};

// The tests send these commands as WM_COMMAND, so the view needs the entries to reach CView's
// handlers. OnFilePrint serves two of them and has to tell them apart: ID_FILE_PRINT is expected
// to show the print dialog, ID_FILE_PRINT_DIRECT to go without it.
BEGIN_MESSAGE_MAP(PrintView, CScrollView)
    ON_COMMAND(ID_FILE_PRINT, &CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, &CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, &CView::OnFilePrintPreview)
END_MESSAGE_MAP()

class PrintDocument : public CDocument {
public:
    // The tests hold the document as a fixture member or a local variable. A document that deleted
    // itself on closing would be destroyed a second time when its owner went out of scope.
    PrintDocument() { m_bAutoDelete = FALSE; }
};

// The pages of a PDF rendered at 50 dots per inch, first page first.
QList<QImage> RenderPdf(const QString& pdf, const QString& dir)
{
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"), pdf,
                                         QDir(dir).filePath(QStringLiteral("page"))});
    // A tool that is not installed, runs longer than a minute or reports an error gives an empty
    // list, which the caller's page count check then turns into a test failure.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QList<QImage> pages;
    // The pattern picks up whatever page images lie in the folder, including those of an earlier
    // rendering. Rendering a shorter document into a folder already used would therefore count old
    // pages too.
    for (const QString& name : QDir(dir).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name))
        pages << QImage(QDir(dir).filePath(name));
    return pages;
}

// IsDark and IsLight leave a gap from 64 to 192: a mid-grey of 128 is neither, so a washed-out or
// blended pixel fails both kinds of check.
bool IsDark(QRgb p)
{
    return qGray(p) < 64;
}

bool IsLight(QRgb p)
{
    return qGray(p) > 192;
}

class PrintTest : public ::testing::Test {
protected:
    CWnd frame;
    // Not owned here: the view deletes itself when its window is destroyed, so the pointer must
    // not be used after the frame is gone.
    PrintView* view = nullptr;
    PrintDocument doc;
    QTemporaryDir dir;

    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can count on the
        // folder, the frame and the view being there.
        ASSERT_TRUE(dir.isValid());
        // The output file, the printer name and the environment variable outlive a single test.
        // They are cleared both here and in TearDown, so neither an earlier test nor the caller's
        // environment redirects a job.
        AfxSetPrintToFile(CString());
        AfxSetDirectPrinterName(CString());
        qunsetenv("SLANTPAD_PRINT_TO_FILE");
        // This printer is shared by all jobs and keeps its layout:
        // PrintSetupChoiceStaysForLaterJobs leaves it in landscape. Without the reset the result
        // of a later test would depend on the order in which the tests run.
        QPrinter* printer = AfxGetPrinter();
        printer->setOutputFileName(QString());
        printer->setOutputFormat(QPrinter::NativeFormat);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageOrientation(QPageLayout::Portrait);

        ASSERT_TRUE(frame.CreateEx(0, nullptr, u"print", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400, nullptr,
                                   nullptr));
        view = new PrintView;
        CCreateContext context;
        // Passing the document in the context is what joins the view to it during Create;
        // ViewDocument at the end of the tests checks this on its own.
        context.m_pCurrentDoc = &doc;
        ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &frame, 0xE900,
                                 &context));
        // The parent is a plain CWnd, so the test sends the initial update itself. It leads to
        // OnInitialUpdate, which sets the scroll sizes that the scrolling tests need.
        view->SendMessage(WM_INITIALUPDATE);
        view->UpdateWindow();
        // Done last, so a failure noted by an earlier test or during the setup is not taken for a
        // failure of this test's job.
        AfxSetLastPrintFailed(FALSE);
    }

    void TearDown() override
    {
        // The window has to go while the document still lives. Members are destroyed in reverse
        // order, doc before frame, so leaving this to the frame's destructor would let the view
        // leave a document that no longer exists.
        if (frame.GetSafeHwnd())
            frame.DestroyWindow();
        AfxSetPrintToFile(CString());
        AfxSetDirectPrinterName(CString());
        qunsetenv("SLANTPAD_PRINT_TO_FILE");
    }

    QString Pdf() const { return dir.filePath(QStringLiteral("out.pdf")); }

    // Prints directly and returns the texts of the message boxes it showed,
    // each answered.
    QStringList PrintDirectly()
    {
        // Declared before the driver, whose callback holds a reference to it, so that the list
        // outlives the driver.
        QStringList messages;
        // A message box blocks inside SendMessage until it is answered, so the driver must be in
        // place before the command is sent.
        ModalDriver driver(
            [&] {
                // The cast gives null when no modal widget is open or it is of another type; the
                // callback then leaves things as they are.
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    messages << box->text();
                    box->accept();
                }
            },
            CloseActiveModal);
        view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
        return messages;
    }

    // The size of the page that the view draws on in print preview.
    CSize PreviewPageSize()
    {
        // Cleared first, so the size left by an earlier print cannot pass for the preview's. A
        // preview that draws nothing returns (0, 0), which matches no printed page.
        view->pageSize = CSize(0, 0);
        ModalDriver driver(
            [&] {
                if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget()))
                    dialog->reject();
            },
            CloseActiveModal);
        view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
        return view->pageSize;
    }

    void ExpectPrintedPage(const QString& pdf, bool landscape = false)
    {
        QFile file(pdf);
        // An ASSERT here returns from this helper alone; the calling test goes on with its next
        // line.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pdf.toStdString();
        EXPECT_TRUE(file.read(5) == "%PDF-");
        const QList<QImage> pages = RenderPdf(pdf, dir.path());
        ASSERT_EQ(pages.size(), 1); // one page, as the view's page count is unknown
        const QImage& page = pages.first();
        // Portrait pages must give false here and landscape pages true, so a page turned the wrong
        // way fails in either case.
        EXPECT_EQ(page.width() > page.height(), landscape);
        // The block covers the top-left quarter of the printable area, which
        // starts a margin inside the paper.
        const int w = page.width(), h = page.height();
        // The samples lie in the middle of the four quarters, well away from the margins and the
        // block's edges. A4 at 50 dots per inch is about 413 by 585 pixels, so this one is near
        // (103, 146) and the next near (309, 146).
        EXPECT_TRUE(IsDark(page.pixel(w / 4, h / 4)));
        EXPECT_TRUE(IsLight(page.pixel(w * 3 / 4, h / 4)));
        EXPECT_TRUE(IsLight(page.pixel(w / 4, h * 3 / 4)));
        EXPECT_TRUE(IsLight(page.pixel(w * 3 / 4, h * 3 / 4)));
    }
};

TEST_F(PrintTest, DirectPrintingToAPdfFileDrawsTheViewOnce)
{
    // Scrolled away from the origin first; otherwise a print that took over the scroll offset
    // would still show (0, 0) below.
    view->ScrollToPosition(CPoint(300, 200));
    AfxSetPrintToFile(FromQString(Pdf()));
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    EXPECT_FALSE(AfxLastPrintFailed());
    EXPECT_EQ(view->printDraws, 1);
    EXPECT_EQ(view->preparedPages, 2); // the second one ends the job
    // A page starts at the document's origin whatever the scroll position.
    EXPECT_EQ(view->viewportOrigin, CPoint(0, 0));
    EXPECT_GT(view->pageSize.cx, 1000);
    ExpectPrintedPage(Pdf());
}

TEST_F(PrintTest, EnvironmentVariableSendsDirectJobsToAPdfFile)
{
    qputenv("SLANTPAD_PRINT_TO_FILE", Pdf().toUtf8());
    // SetUp has cleared the name set in the program, so the value returned here can come only from
    // the environment.
    EXPECT_EQ(AfxGetPrintToFile(), FromQString(Pdf()));
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    EXPECT_FALSE(AfxLastPrintFailed());
    ExpectPrintedPage(Pdf());
}

struct FailureCase {
    const char16_t* printerName; // empty: the default printer
    const char* messagePart;
};

// The fixture supplies the window, document and folder, and WithParamInterface adds GetParam for
// the cases.
class PrintWithoutPrinter : public PrintTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PrintWithoutPrinter, DirectPrintingReportsOneMessageAndFails)
{
    const FailureCase c = GetParam();
    // With an empty name the job would go to the machine's own printer if there is one, and put
    // out real paper. The case with a made-up name runs everywhere.
    if (QString::fromUtf16(c.printerName).isEmpty() && !QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    AfxSetDirectPrinterName(CString(c.printerName));
    const QStringList messages = PrintDirectly();
    EXPECT_TRUE(AfxLastPrintFailed());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QString::fromUtf8(c.messagePart))) << messages.first().toStdString();
    // The job must fail before the view is asked to draw a page, not after.
    EXPECT_EQ(view->printDraws, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Printers, PrintWithoutPrinter,
                         ::testing::Values(FailureCase{u"", "没有可用的打印机"},
                                           FailureCase{u"NoSuchPrinter-42", "NoSuchPrinter-42"}));

TEST_F(PrintTest, TheNextJobSucceedsAfterAFailedOne)
{
    // SetUp clears the flag, so the failed state is set by hand. The job then has to clear it
    // itself, or one failure would stick to the jobs after it.
    AfxSetLastPrintFailed(TRUE);
    AfxSetPrintToFile(FromQString(Pdf()));
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    EXPECT_FALSE(AfxLastPrintFailed());
}

TEST_F(PrintTest, CancellingThePrintDialogPrintsNothingAndIsNoFailure)
{
    // Without this the zero draw count below would also pass if the command had done nothing at
    // all.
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
    EXPECT_FALSE(AfxLastPrintFailed());
}

TEST_F(PrintTest, ThePrintDialogOffersThePdfFileOfTheEnvironment)
{
    qputenv("SLANTPAD_PRINT_TO_FILE", Pdf().toUtf8());
    QString offered;
    ModalDriver driver(
        [&] {
            if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                // Read before the dialog is accepted, while the printer still holds what was
                // offered to the user. Accepting it unchanged must then print to that same file.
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
    // Both the flag and the scroll position are put into a known state, the position away from
    // zero, so that a change made by the preview shows up in the checks below.
    doc.SetModifiedFlag(FALSE);
    view->ScrollToPosition(CPoint(120, 80));
    // Stays at -1 if no preview widget is found, which tells that case apart from a preview with
    // zero pages.
    int pages = -1;
    bool sawPreview = false;
    ModalDriver driver(
        [&] {
            if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
                sawPreview = true;
                if (auto* preview = dialog->findChild<QPrintPreviewWidget*>())
                    pages = preview->pageCount();
                dialog->reject();
            }
        },
        CloseActiveModal);
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    EXPECT_TRUE(sawPreview);
    EXPECT_EQ(pages, 1);
    // A lower bound, since a preview may draw its page more than once.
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
    // Going from two pages to one shows that the setting takes effect in both directions and not
    // just from its initial state.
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
    // The fixture does not reset this setting, so it is put back here for the tests that follow.
    AfxSetPreviewPages(1);
    EXPECT_EQ(modes, (std::vector<QPrintPreviewWidget::ViewMode>{QPrintPreviewWidget::FacingPagesView,
                                                                 QPrintPreviewWidget::SinglePageView}));
}

TEST_F(PrintTest, PrintSetupChoiceStaysForLaterJobs)
{
    bool changed = false;
    ModalDriver driver(
        [&] {
            if (auto* dialog = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget())) {
                // The button is looked up by the object name it has inside Qt's own dialog. If it
                // is not found, changed stays false and the ASSERT below stops the test before it
                // blames the printer.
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
    // The choice must land in the shared printer, because the direct job below takes its layout
    // from there without showing a dialog.
    EXPECT_EQ(AfxGetPrinter()->pageLayout().orientation(), QPageLayout::Landscape);

    AfxSetPrintToFile(FromQString(Pdf()));
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    ExpectPrintedPage(Pdf(), true);
}

struct PageCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    QPageSize::PageSizeId size;
    QPageLayout::Orientation orientation;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case's name
// instead of its raw bytes.
void PrintTo(const PageCase& c, std::ostream* os)
{
    *os << c.name;
}

class PrintPageFit : public PrintTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PrintPageFit, PrintAndPreviewHold1000UnitsAcrossAndDownAndNoMoreThanNeeded)
{
    const PageCase c = GetParam();
    // Set after SetUp has chosen A4 portrait and before the job, which reads the layout from this
    // printer.
    AfxGetPrinter()->setPageSize(QPageSize(c.size));
    AfxGetPrinter()->setPageOrientation(c.orientation);
    AfxSetPrintToFile(FromQString(Pdf()));
    const QStringList messages = PrintDirectly();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    ASSERT_FALSE(AfxLastPrintFailed());
    // Copied now, because PreviewPageSize clears the view's record before it opens the preview.
    const CSize printed = view->pageSize;
    // One more dot per inch adds as many units as the shorter side has inches. If 7.5 inches are
    // printable, 133 gives 997.5 units and 134 gives 1005. The papers here are at most 8.5 inches
    // on the shorter side, so the least fitting resolution overshoots by less than 9, and the
    // limit of 1010 leaves a little for rounding.
    EXPECT_GE(printed.cx, 1000);
    EXPECT_GE(printed.cy, 1000);
    // The shorter direction is filled: one dot per inch less would not hold it.
    EXPECT_LE(std::min(printed.cx, printed.cy), 1010);
    EXPECT_EQ(printed.cx > printed.cy, c.orientation == QPageLayout::Landscape);
    ExpectPrintedPage(Pdf(), c.orientation == QPageLayout::Landscape);

    EXPECT_EQ(PreviewPageSize(), printed) << "the preview's page is the printed one";
}

INSTANTIATE_TEST_SUITE_P(Pages, PrintPageFit,
                         ::testing::Values(PageCase{"A4Portrait", QPageSize::A4, QPageLayout::Portrait},
                                           PageCase{"A4Landscape", QPageSize::A4, QPageLayout::Landscape},
                                           PageCase{"LetterPortrait", QPageSize::Letter, QPageLayout::Portrait},
                                           PageCase{"LetterLandscape", QPageSize::Letter, QPageLayout::Landscape},
                                           PageCase{"A5Landscape", QPageSize::A5, QPageLayout::Landscape},
                                           PageCase{"LegalPortrait", QPageSize::Legal, QPageLayout::Portrait}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrintResolution, IsTheLeastAtWhichThePrintableAreaHolds1000UnitsBothWays)
{
    const QPageSize::PageSizeId sizes[] = {QPageSize::A4,  QPageSize::Letter, QPageSize::Legal,  QPageSize::A3,
                                           QPageSize::A5,  QPageSize::B5,     QPageSize::Tabloid, QPageSize::A6,
                                           QPageSize::EnvelopeDL};
    // The order is left, top, right, bottom. The last set is uneven, so the printable area is not
    // centred, and the three top margins differ, which lets a failure message name the set by its
    // top margin alone.
    const QMarginsF margins[] = {QMarginsF(0, 0, 0, 0), QMarginsF(10, 10, 10, 10), QMarginsF(5, 30, 5, 12.7)};
    for (QPageSize::PageSizeId size : sizes)
        for (QPageLayout::Orientation orientation : {QPageLayout::Portrait, QPageLayout::Landscape})
            for (const QMarginsF& margin : margins) {
                const QPageLayout layout(QPageSize(size), orientation, margin, QPageLayout::Millimeter);
                // A4 portrait without margins is about 8.27 inches wide: 121 dots per inch give
                // just over 1000 units and 120 only about 992.
                const int dpi = AfxPrintResolution(layout);
                const std::string what = QPageSize(size).name().toStdString() +
                                         (orientation == QPageLayout::Landscape ? " landscape, top margin " : ", top margin ") +
                                         std::to_string(margin.top()) + " mm, at " + std::to_string(dpi);
                // The device has the units...
                const QSize units = layout.paintRectPixels(dpi).size();
                EXPECT_GE(units.width(), 1000) << what;
                EXPECT_GE(units.height(), 1000) << what;
                // ...and the paper the room for them, which one dot per inch
                // less would not give in the shorter direction (or the
                // device, whose size is rounded, would not count).
                const QSizeF inches = layout.paintRect(QPageLayout::Inch).size();
                const double shorter = std::min(inches.width(), inches.height());
                // The small allowance keeps a product that should be exactly 1000 from failing on
                // floating-point rounding.
                EXPECT_GE(shorter * dpi, 1000.0 - 1e-9) << what;
                const QSize less = layout.paintRectPixels(dpi - 1).size();
                // Either reason is enough to show that a lower resolution would not do: the paper
                // is too small for the units, or the device's whole-number size falls short of
                // 1000.
                EXPECT_TRUE(shorter * (dpi - 1) < 1000.0 || std::min(less.width(), less.height()) < 1000) << what;
            }
}

TEST_F(PrintTest, ThePdfIsTitledWithTheDocumentsTitle)
{
    // A missing tool says nothing about the printing code, so the test is skipped and not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    AfxSetPrintToFile(FromQString(Pdf()));
    // Both jobs write the same file, so the second title must replace the first. It also has
    // characters outside ASCII and an extension, which must come through unchanged.
    for (const char16_t* title : {u"Untitled", u"画布 1.txt"}) {
        doc.SetTitle(title);
        EXPECT_TRUE(PrintDirectly().isEmpty());
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), Pdf()});
        ASSERT_TRUE(info.waitForFinished(60000));
        QString got;
        for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n'))
            if (line.startsWith(QStringLiteral("Title:")))
                got = line.mid(6).trimmed();
        EXPECT_EQ(got, QString::fromUtf16(title));
    }
}

// The hidden files a print may leave behind: its new document's temporaries.
QStringList PartFiles(const QString& folder)
{
    // Without QDir::Hidden, names that begin with a dot would be left out and the list would
    // always be empty.
    return QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
}

TEST_F(PrintTest, APrintedPdfReplacesTheFileAndKeepsItsPermissions)
{
    {
        // The block closes the file, and so writes out its bytes, before its permissions are set
        // and the job replaces it.
        QFile old(Pdf());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older file");
    }
    // 0640 differs from the 0600 or 0644 that a new file commonly gets, so a replacement that did
    // not carry over the old permissions would be noticed.
    ASSERT_EQ(::chmod(QFile::encodeName(Pdf()).constData(), 0640), 0);
    // Through a link the file it names is printed to, and the link stays.
    const QString link = dir.filePath(QStringLiteral("link.pdf"));
    ASSERT_TRUE(QFile::link(Pdf(), link));
    AfxSetPrintToFile(FromQString(link));
    EXPECT_TRUE(PrintDirectly().isEmpty());
    EXPECT_FALSE(AfxLastPrintFailed());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Pdf()).constData(), &st), 0);
    // st_mode also holds the file type: a regular file reads as 0100640, and the mask leaves 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ExpectPrintedPage(Pdf());
    EXPECT_EQ(PartFiles(dir.path()), QStringList());
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads the same as an empty one, so compare the result with
    // content that is not empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(PrintFile, TwoJobsOnOneFileEachLeaveAWholeDocumentAndTheOldOneStaysUntilThen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("shared.pdf"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old document %%EOF\n");
    }
    // The texts have different lengths, 30006 and 12006 bytes, so a mixture or a leftover tail of
    // the longer one would show. Both finish with the %%EOF mark, without which commit is expected
    // to refuse, as the next test shows.
    const QByteArray first = QByteArray("first ").repeated(5000) + "%%EOF\n";
    const QByteArray second = QByteArray("2nd ").repeated(3000) + "%%EOF\n";
    // Both objects have the same target but must collect their bytes apart, or the writes in turns
    // below would mix.
    AfxPrintFile a(path), b(path);
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    // Written in turns, as two programs would.
    for (qsizetype at = 0; at < std::max(first.size(), second.size()); at += 1000) {
        // The loop runs for the longer text. The second one ends after 13 rounds, the first after
        // 31, and the last piece of each is 6 bytes, hence the minimum in the expected count.
        if (at < first.size()) {
            ASSERT_EQ(a.write(first.mid(at, 1000)), std::min<qsizetype>(1000, first.size() - at));
        }
        if (at < second.size()) {
            ASSERT_EQ(b.write(second.mid(at, 1000)), std::min<qsizetype>(1000, second.size() - at));
        }
    }
    EXPECT_EQ(ReadAll(path), QByteArray("old document %%EOF\n"));
    // The file opened last is committed first. The later commit then replaces the whole file
    // again, so the order of the commits decides and not the order of opening.
    ASSERT_TRUE(b.commit());
    EXPECT_EQ(ReadAll(path), second);
    ASSERT_TRUE(a.commit());
    EXPECT_EQ(ReadAll(path), first);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("shared.pdf")});
}

TEST(PrintFile, ADocumentWithoutItsEndReplacesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    AfxPrintFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 and no end");
    // The commit must refuse although every write went through: the end of the document is
    // missing, as after a job that broke off.
    EXPECT_FALSE(file.commit());
    // Neither a file at the target nor a hidden temporary may remain after the refusal.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

struct CauseCase {
    const char* what;
    // Makes the target in a fresh folder and returns its path.
    std::function<QString(const QString& folder)> target;
    const char* cause; // a part of the message naming the cause
};

QString MakeFile(const QString& path, const QByteArray& bytes, int mode)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    // Closed before the mode is set, so the bytes are on their way to the file first. Setting a
    // mode such as 0444 earlier would get in the way of opening it for writing, and chmod, unlike
    // creation, is not cut down by the umask.
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    return path;
}

void PrintTo(const CauseCase& c, std::ostream* os)
{
    *os << c.what;
}

class PrintToFileFails : public PrintTest, public ::testing::WithParamInterface<CauseCase> {};

TEST_P(PrintToFileFails, WithOneMessageThatNamesTheCause)
{
    const CauseCase c = GetParam();
    // A folder of its own, apart from the fixture's, so the check for leftovers sees nothing but
    // what this case made.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = c.target(folder.path());
    const QFileInfo before(target);
    // Only regular files are read: opening a pipe without a writer would block, and /dev/full
    // never comes to an end. QFileInfo also remembers this answer, so the second isFile below
    // still tells what was there before the job.
    const QByteArray bytesBefore = before.isFile() ? [&] {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }() : QByteArray();

    AfxSetPrintToFile(FromQString(target));
    const QStringList messages = PrintDirectly();
    EXPECT_TRUE(AfxLastPrintFailed());
    ASSERT_EQ(messages.size(), 1) << c.what;
    const QString& text = messages.first();
    EXPECT_TRUE(text.contains(target)) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.cause))) << c.what << ": " << text.toStdString();
    // The full disk message is reserved for a full disk; the other causes must not fall back on
    // it.
    if (QString::fromUtf8(c.cause) != QStringLiteral("磁盘已满")) {
        EXPECT_FALSE(text.contains(QStringLiteral("磁盘已满"))) << c.what << ": " << text.toStdString();
    }
    // Nothing is left behind, and what was there is as it was.
    EXPECT_EQ(PartFiles(folder.path()), QStringList()) << c.what;
    if (before.isFile()) {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytesBefore) << c.what;
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ::chmod(QFile::encodeName(folder.path()).constData(), 0700);
    // Removing a folder's entries needs write permission on it, so the rights are opened up again
    // before the temporary folder is deleted.
    for (const QString& sub : QDir(folder.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        ::chmod(QFile::encodeName(QDir(folder.path()).filePath(sub)).constData(), 0700);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, PrintToFileFails,
    ::testing::Values(
        CauseCase{"a missing folder", [](const QString& d) { return d + QStringLiteral("/none/out.pdf"); },
                  "文件夹不存在"},
        CauseCase{"a path through a file",
                  [](const QString& d) {
                      // A regular file stands where the path needs a folder, which the system
                      // reports as a different error from a missing folder.
                      return MakeFile(d + QStringLiteral("/plain.txt"), "x", 0644) + QStringLiteral("/out.pdf");
                  },
                  "路径无效"},
        CauseCase{"a folder in the file's place",
                  [](const QString& d) {
                      QDir(d).mkdir(QStringLiteral("out.pdf"));
                      return d + QStringLiteral("/out.pdf");
                  },
                  "不是普通文件"},
        CauseCase{"a read-only file",
                  [](const QString& d) { return MakeFile(d + QStringLiteral("/out.pdf"), "kept", 0444); },
                  "拒绝访问"},
        CauseCase{"a full disk", [](const QString&) { return QStringLiteral("/dev/full"); }, "磁盘已满"},
        CauseCase{"a pipe nobody reads",
                  [](const QString& d) {
                      // Opening a pipe for writing without a reader blocks, or fails with ENXIO
                      // when opened non-blocking. The case expects a prompt failure with the
                      // general system error and not a hanging job.
                      const QString fifo = d + QStringLiteral("/pipe");
                      ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
                      return fifo;
                  },
                  "系统错误"}),
    [](const auto& info) {
        // Test names may not hold spaces or apostrophes, so these are dropped: "a full disk"
        // becomes "afulldisk". Two descriptions must not come out the same.
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)))
                name += *p;
        return name;
    });

TEST_F(PrintTest, PrintingIntoAFolderWithoutWritePermissionIsDenied)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    // Mode 0555 still lets the folder be listed and entered, but no file can be created in it,
    // neither the PDF nor a temporary next to it.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    AfxSetPrintToFile(FromQString(locked + QStringLiteral("/out.pdf")));
    const QStringList messages = PrintDirectly();
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    EXPECT_TRUE(AfxLastPrintFailed());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("拒绝访问"))) << messages.first().toStdString();
    EXPECT_EQ(QDir(locked).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(PrintFileErrors, EachSystemErrorHasItsOwnSentence)
{
    // Several errors share a cause, such as EACCES with EPERM and EBUSY with ETXTBSY. ENXIO has
    // none of its own and falls to the generic one, whose sentence carries the system's number, 6
    // on Linux.
    struct Case {
        int error;
        CFileException::Cause cause;
        const char16_t* part;
    } cases[] = {
        {EACCES, CFileException::accessDenied, u"拒绝访问"},
        {EPERM, CFileException::accessDenied, u"拒绝访问"},
        {ENOENT, CFileException::fileNotFound, u"找不到"},
        {ENOTDIR, CFileException::badPath, u"路径无效"},
        {EISDIR, CFileException::notRegularFile, u"不是普通文件"},
        {ENOSPC, CFileException::diskFull, u"磁盘已满"},
        {EDQUOT, CFileException::quotaExceeded, u"磁盘配额"},
        {EROFS, CFileException::readOnlyDisk, u"只读"},
        {EBUSY, CFileException::sharingViolation, u"正被使用"},
        {ETXTBSY, CFileException::sharingViolation, u"正被使用"},
        {EIO, CFileException::ioError, u"读写时发生错误"},
        {ENXIO, CFileException::genericException, u"系统错误 6"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CFileException::OsErrorToException(c.error), c.cause) << c.error;
        // The exception gets both the cause and the original number; the generic sentence needs
        // the number, as the cause alone would not say what happened.
        const CFileException e(CFileException::OsErrorToException(c.error), CString(u"f"), c.error);
        const QString text = ToQString(e.GetErrorMessage());
        EXPECT_TRUE(text.contains(QString::fromUtf16(c.part))) << c.error << ": " << text.toStdString();
        // EDQUOT is the close neighbour here: a used-up quota must not be reported as a full disk.
        if (c.error != ENOSPC) {
            EXPECT_FALSE(text.contains(QStringLiteral("磁盘已满"))) << c.error;
        }
    }
}

TEST(ViewDocument, ViewJoinsTheCreationContextsDocumentAndLeavesItWithItsWindow)
{
    // Declared before the frame, so it is destroyed after it. Even if an ASSERT returns early, the
    // view leaves a document that still exists.
    PrintDocument doc;
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"doc", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
    auto* view = new PrintView;
    CCreateContext context;
    context.m_pCurrentDoc = &doc;
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &frame, 0xE900, &context));
    EXPECT_EQ(view->GetDocument(), &doc);
    // An ASSERT, since calling front on an empty list below would be undefined.
    ASSERT_EQ(doc.GetViews().size(), 1u);
    EXPECT_EQ(doc.GetViews().front(), view);
    frame.DestroyWindow(); // the view deletes itself
    EXPECT_TRUE(doc.GetViews().empty());
}

} // namespace
