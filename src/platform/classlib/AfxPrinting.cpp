#include "AfxPrinting.h"

#include "CStringQt.h"
#include "CWnd.h"
#include "UserBridge.h"

#include <QCoreApplication>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// The application's printer settings are the process's, as the class
// library keeps them with the application object: one printer, chosen in
// Print setup and used by every job until the program ends.
QPrinter* s_printer = nullptr;
CString s_directPrinterName;
CString s_printToFile;
constexpr double kCanvasUnits = 1000;
BOOL s_lastPrintFailed = FALSE;
UINT s_previewPages = 1;

// Runs as a Qt post routine while the application object is destroyed, since a QPrinter should not
// outlive it. Clearing the pointer lets a later AfxGetPrinter make a new one.
void DeletePrinter()
{
    delete s_printer;
    s_printer = nullptr;
}

} // namespace

QPrinter* AfxGetPrinter()
{
    if (!s_printer) {
        // Each job sets the resolution it draws at (AfxSetPrinterResolution).
        // A PDF has no unprintable border of its own: margins of 10 mm, as
        // most printers need, leave the picture the same on paper and in a file.
        s_printer = new QPrinter(QPrinter::HighResolution);
        s_printer->setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        qAddPostRoutine(DeletePrinter);
    }
    return s_printer;
}

int AfxPrintResolution(const QPageLayout& layout)
{
    const QSizeF inches = layout.paintRect(QPageLayout::Inch).size();
    const double shorter = std::min(inches.width(), inches.height());
    if (!(shorter > 0))
        return 1;
    int dpi = std::max(1, int(std::ceil(kCanvasUnits / shorter)));
    // The device's size in units is rounded from the layout's: one more dot
    // per inch when the rounding lost the last unit.
    for (int i = 0; i < 16; ++i) {
        const QSize units = layout.paintRectPixels(dpi).size();
        if (units.width() >= kCanvasUnits && units.height() >= kCanvasUnits)
            break;
        ++dpi;
    }
    return dpi;
}

void AfxSetPrinterResolution(QPrinter* printer)
{
    printer->setResolution(AfxPrintResolution(printer->pageLayout()));
}

BOOL AfxPrintSetupDialog(CWnd* pParent)
{
    QWidget* owner = nullptr;
    // Without a live parent window the dialog simply opens with no owner.
    if (pParent && pParent->GetSafeHwnd())
        if (QWidget* w = UserWindowWidget(pParent->GetSafeHwnd()))
            owner = w->window();
    QPageSetupDialog dialog(AfxGetPrinter(), owner);
    return dialog.exec() == QDialog::Accepted ? TRUE : FALSE;
}

void AfxSetDirectPrinterName(const CString& printerName)
{
    s_directPrinterName = printerName;
}

CString AfxGetDirectPrinterName()
{
    return s_directPrinterName;
}

void AfxSetPrintToFile(const CString& path)
{
    s_printToFile = path;
}

CString AfxGetPrintToFile()
{
    if (!s_printToFile.IsEmpty())
        return s_printToFile;
    return FromQString(qEnvironmentVariable("SLANTPAD_PRINT_TO_FILE"));
}

BOOL AfxLastPrintFailed()
{
    return s_lastPrintFailed;
}

void AfxSetLastPrintFailed(BOOL bFailed)
{
    s_lastPrintFailed = bFailed ? TRUE : FALSE;
}

void AfxSetPreviewPages(UINT nPages)
{
    s_previewPages = nPages == 2 ? 2 : 1;
}

UINT AfxGetPreviewPages()
{
    return s_previewPages;
}
