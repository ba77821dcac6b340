// What one print job or preview knows: whether it goes straight to the
// printer, the page range, the page being printed and the area to draw in.
#pragma once

#include "CRect.h"
#include "CString.h"
#include "windef.h"

class QPagedPaintDevice;
class QPrinter;

class CPrintInfo {
public:
    CPrintInfo();
    ~CPrintInfo();
    CPrintInfo(const CPrintInfo&) = delete;
    CPrintInfo& operator=(const CPrintInfo&) = delete;

    void SetMinPage(UINT nMinPage) { m_nMinPage = nMinPage; }
    void SetMaxPage(UINT nMaxPage) { m_nMaxPage = nMaxPage; }
    UINT GetMinPage() const { return m_nMinPage; }
    UINT GetMaxPage() const { return m_nMaxPage; }
    // The pages asked for; without a choice in the print dialog, the whole range.
    UINT GetFromPage() const;
    UINT GetToPage() const;

    // The printer the job draws on; set by DoPreparePrinting (the shared
    // printer of the application, or the preview's own).
    QPrinter* m_pPrinter = nullptr;
    // Where the pages go instead of m_pPrinter, with its settings: the PDF
    // writer of a job printed to a file. Null to draw on the printer.
    QPagedPaintDevice* m_pOutput = nullptr;

    BOOL m_bDirect = FALSE;           // no print dialog
    BOOL m_bPreview = FALSE;          // drawing for the preview window
    BOOL m_bContinuePrinting = TRUE;  // cleared by OnPrepareDC to stop after this page
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 1;      // 1 or 2 pages side by side in the preview
    CString m_strPageDesc;
    LPVOID m_lpUserData = nullptr;
    CRect m_rectDraw;                 // the printable area of the page, in device units

    // Chosen in the print dialog; 0 means the whole range.
    UINT m_nFromPage = 0;
    UINT m_nToPage = 0;

private:
    UINT m_nMinPage = 1;
    UINT m_nMaxPage = 0xFFFF;
};
