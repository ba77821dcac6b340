/*
 * Connects a view window to its document, paints it, and runs printing and print preview.
 * OnFilePrint and OnFilePrintPreview fill a CPrintInfo, let OnPreparePrinting settle the printer
 * and page range, and hand it to PrintPages, which drives the overridable OnBeginPrinting,
 * OnPrepareDC, OnPrint and OnEndPrinting. Screen and paper share OnPrepareDC and OnDraw. PDF
 * output to a named file takes a detour through PrintToFile, which redirects PrintPages with
 * m_pOutput. The printer settings live in the one printer from AfxGetPrinter and carry over
 * between jobs.
 */
#include "CView.h"

#include "AfxMessageBox.h"
#include "AfxPrintFile.h"
#include "AfxPrinting.h"
#include "CCreateContext.h"
#include "CDocument.h"
#include "CPaintDC.h"
#include "CStringQt.h"
#include "GdiSurface.h"
#include "UserBridge.h"

#include <QCoreApplication>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_MESSAGE(WM_INITIALUPDATE, &CView::OnInitialUpdateMessage)
END_MESSAGE_MAP()

namespace {

// The top-level Qt window of a class-library window, to own its dialogs.
QWidget* OwnerWidget(const CWnd* wnd)
{
    // Without a window the result is null, and the dialog then opens without an owner.
    if (!wnd || !wnd->GetSafeHwnd())
        return nullptr;
    QWidget* w = UserWindowWidget(wnd->GetSafeHwnd());
    return w ? w->window() : nullptr;
}

void ReportPrintFailure(const QString& text)
{
    AfxSetLastPrintFailed(TRUE);
    AfxMessageBox(FromQString(text), MB_OK | MB_ICONERROR);
}

void ReportFileFailure(const AfxPrintFile& file)
{
    const CFileException& error = file.GetError();
    ReportPrintFailure(QStringLiteral("打印失败：无法写入文件“%1”。\n%2")
                           .arg(file.targetPath(), ToQString(error.GetErrorMessage())));
}

} // namespace

CView::CView() = default;

CView::~CView()
{
    // Keeps the document from holding a pointer to a destroyed view.
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CView::PostNcDestroy()
{
    // The view frees itself once its window is gone, so it must be created with new and not
    // deleted again by its owner.
    delete this;
}

// A non-null pHandlerInfo means the caller is only looking for a handler, so such calls do not
// change the remembered command.
BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Remembered for the print handler, which serves both print commands.
    // Not touched after the handler: a command may destroy the view.
    if (nCode == CN_COMMAND && !pHandlerInfo)
        m_nCommandRunning = nID;
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

int CView::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // The creation parameter carries the document. Without one the view works unattached, with
    // m_pDocument null.
    auto* context = static_cast<CCreateContext*>(cs->lpCreateParams);
    if (context && context->m_pCurrentDoc) {
        context->m_pCurrentDoc->AddView(this);
        m_pDocument = context->m_pCurrentDoc;
    }
    return 0;
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    // Comes before drawing so that an override can set the mapping and origin OnDraw relies on.
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*)
{
    Invalidate(TRUE);
}

// PrintPages reads the flag set here before it starts a page. With an unknown count (0xFFFF), page
// 1 sets it TRUE and page 2 FALSE, which ends the job; a view that finds its end while printing
// must override this and set the flag itself.
void CView::OnPrepareDC(CDC*, CPrintInfo* pInfo)
{
    // Without a known page count a job is one page long.
    if (pInfo)
        pInfo->m_bContinuePrinting = pInfo->GetMaxPage() != 0xFFFF || pInfo->m_nCurPage == 1;
}

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo)
{
    return DoPreparePrinting(pInfo);
}

// FALSE means the user cancelled or the failure was already reported, so callers stop without a
// message.
BOOL CView::DoPreparePrinting(CPrintInfo* pInfo)
{
    QPrinter* printer = AfxGetPrinter();
    pInfo->m_pPrinter = printer;
    const QString toFile = ToQString(AfxGetPrintToFile());

    if (pInfo->m_bPreview)
        return TRUE; // the preview draws on its own printer with these settings

    // Direct printing shows no print dialog. The target is the first that applies: the given file,
    // the named printer, a PDF file left from an earlier dialog, then an installed printer.
    if (pInfo->m_bDirect) {
        if (!toFile.isEmpty()) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(toFile);
            return TRUE;
        }
        const QString name = ToQString(AfxGetDirectPrinterName());
        if (!name.isEmpty()) {
            if (QPrinterInfo::printerInfo(name).isNull()) {
                ReportPrintFailure(QStringLiteral("找不到打印机“%1”，无法打印。").arg(name));
                return FALSE;
            }
            // An earlier job may have left the shared printer set to a PDF file; without this
            // reset the output would go there instead of to the named printer.
            printer->setOutputFileName(QString());
            printer->setOutputFormat(QPrinter::NativeFormat);
            printer->setPrinterName(name);
            return TRUE;
        }
        if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
            return TRUE; // a file chosen in an earlier print dialog
        const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
        if (printers.isEmpty()) {
            ReportPrintFailure(QStringLiteral("没有可用的打印机，无法打印。请先安装打印机。"));
            return FALSE;
        }
        // The current printer may have been removed since; the default takes its place, or the
        // first available one when there is no default.
        if (QPrinterInfo::printerInfo(printer->printerName()).isNull()) {
            const QString fallback = QPrinterInfo::defaultPrinterName();
            printer->setPrinterName(fallback.isEmpty() ? printers.first().printerName() : fallback);
        }
        return TRUE;
    }

    // Only preselects the file: the dialog still opens, and the user can choose another target.
    if (!toFile.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(toFile);
    }
    QPrintDialog dialog(printer, OwnerWidget(this));
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setMinMax(int(pInfo->GetMinPage()), int(pInfo->GetMaxPage()));
    // The printer keeps the range of the last job, so it is reset before the dialog shows it.
    printer->setPrintRange(QPrinter::AllPages);
    if (dialog.exec() != QDialog::Accepted)
        return FALSE;
    // Qt reports page 0 when no range was set; in that case the range already in pInfo stands.
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        pInfo->m_nFromPage = UINT(printer->fromPage());
        pInfo->m_nToPage = UINT(printer->toPage());
    }
    return TRUE;
}

void CView::OnBeginPrinting(CDC*, CPrintInfo*)
{
}

void CView::OnPrint(CDC* pDC, CPrintInfo*)
{
    OnDraw(pDC);
}

void CView::OnEndPrinting(CDC*, CPrintInfo*)
{
}

BOOL CView::PrintPages(CPrintInfo* pInfo)
{
    QPrinter* printer = pInfo->m_pPrinter;
    // m_pOutput, when set, takes precedence over the printer; PrintToFile uses this for its PDF
    // writer.
    QPagedPaintDevice* device = pInfo->m_pOutput ? pInfo->m_pOutput : printer;
    if (!device)
        return FALSE;
    if (device == printer)
        AfxSetPrinterResolution(printer);
    HDC hdc = GdiCreatePaintDeviceDC(device);
    if (!hdc)
        return FALSE;
    CDC dc;
    dc.Attach(hdc);
    dc.m_bPrinting = TRUE;

    bool failed = false;
    OnBeginPrinting(&dc, pInfo);
    bool firstPage = true;
    // The end page is read again on each pass, so a handler may change the range while the job
    // runs.
    for (pInfo->m_nCurPage = pInfo->GetFromPage(); pInfo->m_nCurPage <= pInfo->GetToPage(); ++pInfo->m_nCurPage) {
        // Saved and restored around a page so that mapping and origin changes do not add up from
        // page to page.
        const int saved = dc.SaveDC();
        OnPrepareDC(&dc, pInfo);
        // Tested before newPage, so that a job ending here leaves no blank last page.
        if (!pInfo->m_bContinuePrinting) {
            dc.RestoreDC(saved);
            break;
        }
        // The device starts on its first page, so a 3-page job calls newPage twice.
        if (!firstPage && !device->newPage()) {
            failed = true;
            dc.RestoreDC(saved);
            break;
        }
        firstPage = false;
        pInfo->m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
        // Converted after OnPrepareDC, so the page rectangle is in the logical units OnPrint draws
        // with.
        dc.DPtoLP(&pInfo->m_rectDraw);
        OnPrint(&dc, pInfo);
        dc.RestoreDC(saved);
        // Incrementing the largest page number would wrap to 0 and the loop would start over.
        if (pInfo->m_nCurPage == 0xFFFFFFFFu)
            break;
    }
    // Also reached after a failed newPage, so it stays paired with OnBeginPrinting.
    OnEndPrinting(&dc, pInfo);
    dc.DeleteDC(); // ends the job
    if (failed)
        return FALSE;
    if (device != printer)
        return TRUE;
    // Read after the DC is deleted, so that an error while finishing the job counts too.
    const QPrinter::PrinterState state = printer->printerState();
    return state != QPrinter::Error && state != QPrinter::Aborted;
}

CString CView::GetPrintTitle() const
{
    return m_pDocument ? m_pDocument->GetTitle() : CString();
}

void CView::OnFilePrint()
{
    AfxSetLastPrintFailed(FALSE);
    CPrintInfo info;
    info.m_bDirect = m_nCommandRunning == ID_FILE_PRINT_DIRECT ? TRUE : FALSE;
    // Cleared at once, so that a later call not started by the direct command is not taken for
    // one.
    m_nCommandRunning = 0;
    if (!OnPreparePrinting(&info))
        return; // cancelled, or the failure is reported
    QPrinter* printer = info.m_pPrinter;
    if (printer) {
        printer->setDocName(ToQString(GetPrintTitle()));
        if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
            PrintToFile(&info);
            return;
        }
    }
    if (!PrintPages(&info))
        ReportPrintFailure(QStringLiteral("打印失败：无法向打印机输出。"));
}

void CView::PrintToFile(CPrintInfo* pInfo)
{
    // Qt's own PDF output neither says why a write failed nor keeps two jobs
    // on one file apart: the document goes through a file of ours instead.
    QPrinter* printer = pInfo->m_pPrinter;
    AfxPrintFile file(printer->outputFileName());
    if (!file.open(QIODevice::WriteOnly)) {
        ReportFileFailure(file);
        return;
    }
    BOOL printed = FALSE;
    {
        // The inner block ends the writer's life before commit or cancel, since it still refers to
        // the file.
        QPdfWriter writer(&file);
        writer.setPdfVersion(printer->pdfVersion());
        writer.setPageLayout(printer->pageLayout());
        writer.setResolution(AfxPrintResolution(printer->pageLayout()));
        writer.setTitle(printer->docName());
        writer.setCreator(printer->creator().isEmpty() ? QCoreApplication::applicationName() : printer->creator());
        pInfo->m_pOutput = &writer;
        printed = PrintPages(pInfo);
        // The writer is local to this block, so the pointer must not outlast it.
        pInfo->m_pOutput = nullptr;
    }
    // Commits only a complete job; after a failed one the file is cancelled instead.
    if (printed && file.commit())
        return;
    file.cancel();
    // A recorded file error gives a message with its cause; otherwise printing itself failed and
    // the general text is used.
    if (file.GetError().m_cause != CFileException::none)
        ReportFileFailure(file);
    else
        ReportPrintFailure(QStringLiteral("打印失败：无法向文件“%1”输出。").arg(file.targetPath()));
}

void CView::OnFilePrintPreview()
{
    CPrintInfo info;
    info.m_bPreview = TRUE;
    info.m_nNumPreviewPages = AfxGetPreviewPages();
    if (!OnPreparePrinting(&info))
        return;

    AfxGetPrinter()->setDocName(ToQString(GetPrintTitle()));
    QPrintPreviewDialog dialog(AfxGetPrinter(), OwnerWidget(this));
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    if (auto* preview = dialog.findChild<QPrintPreviewWidget*>())
        preview->setViewMode(info.m_nNumPreviewPages == 2 ? QPrintPreviewWidget::FacingPagesView
                                                          : QPrintPreviewWidget::SinglePageView);
    // The dialog may ask for painting repeatedly, for instance after a change of page setup, and
    // each request runs the whole job on the printer it passes. Capturing info by reference works
    // because exec returns before info goes out of scope.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this, &info](QPrinter* printer) {
        info.m_pPrinter = printer;
        PrintPages(&info);
    });
    dialog.exec();
}
