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
class QPrinter;

// The shared printer, made on first use and kept until the program ends.
QPrinter* AfxGetPrinter();

// Gives the printer the resolution of a printer DC: 1000 device units
// across the printable width of the page in its orientation, so that a
// picture drawn one unit to the device unit, as on screen, fills the page
// as it fills the window. Called before each job draws.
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
// printer name or an error while printing. A job cancelled in the print
// dialog did not fail.
BOOL AfxLastPrintFailed();
void AfxSetLastPrintFailed(BOOL bFailed);

// Pages side by side in print preview (1 or 2; others count as 1).
void AfxSetPreviewPages(UINT nPages);
UINT AfxGetPreviewPages();
