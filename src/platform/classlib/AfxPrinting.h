// The application's printer and the settings every print job shares: the
// printer chosen in print setup, direct printing for the command line, the
// outcome of the last job, and a PDF file that jobs can be sent to instead of
// a printer.
//
// SLANTPAD_PRINT_TO_FILE=/path/out.pdf in the environment sends every job
// (direct or through the print dialog, where it is the preselected choice) to
// that PDF file; AfxSetPrintToFile does the same from code.
#pragma once

#include "CString.h"
#include "windef.h"

class CWnd;
class QPageLayout;
class QPrinter;

// The shared printer, made on first use and kept until the program ends.
QPrinter* AfxGetPrinter();

// The resolution of a printer DC on a page: the least whole number of dots
// per inch at which the printable area holds 1000 device units both across
// and down, so that a 1000-unit picture drawn one unit to the device unit,
// as on screen, fits the page in either orientation and fills it in the
// shorter direction.
int AfxPrintResolution(const QPageLayout& layout);
// Gives the printer that resolution; called before each job draws.
void AfxSetPrinterResolution(QPrinter* printer);

// Print setup: the page set-up dialog over the shared printer, so the choice
// stays for later jobs. TRUE when the user confirmed it.
BOOL AfxPrintSetupDialog(CWnd* pParent);

// The printer that direct jobs go to ("pt" on the command line); empty for
// the default printer.
void AfxSetDirectPrinterName(const CString& printerName);
CString AfxGetDirectPrinterName();

// A PDF file for every job instead of a printer; empty turns it off, and the
// environment variable applies again.
void AfxSetPrintToFile(const CString& path);
CString AfxGetPrintToFile();

// Whether the last print job failed: no printer to print on, an unknown
// printer name, a PDF file that could not be written or an error while
// printing. A job cancelled in the print dialog did not fail.
BOOL AfxLastPrintFailed();
void AfxSetLastPrintFailed(BOOL bFailed);

// Pages side by side in print preview (1 or 2; others count as 1).
void AfxSetPreviewPages(UINT nPages);
UINT AfxGetPreviewPages();
