// A view: the child window of a frame that shows a document, paints it with
// OnDraw and prints it through the same OnDraw.
#pragma once

#include "AfxIds.h"
#include "CDC.h"
#include "CPrintInfo.h"
#include "CWnd.h"

class CDocument;

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
    friend class CDocument;

public:
    CView();
    ~CView() override; // leaves the document's view list

    CDocument* GetDocument() const { return m_pDocument; }

    void PostNcDestroy() override; // views delete themselves with their window
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    virtual void OnInitialUpdate();                  // default: OnUpdate(nullptr, 0, nullptr)
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint); // default: Invalidate(TRUE)
    virtual void OnDraw(CDC* pDC) = 0;
    // Before every paint and every printed page; with pInfo while printing.
    // The default stops after the first page when the page count is unknown.
    virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);

    // Printing. OnPreparePrinting must call DoPreparePrinting (the default does).
    virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);
    // The print dialog (unless printing directly or previewing) and the printer:
    // FALSE when cancelled or when there is no printer to print on.
    BOOL DoPreparePrinting(CPrintInfo* pInfo);
    virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo); // default: OnDraw
    virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);

    // Command handlers for a derived view's map (ID_FILE_PRINT, ID_FILE_PRINT_DIRECT,
    // ID_FILE_PRINT_PREVIEW).
    void OnFilePrint();
    void OnFilePrintPreview();

    // Runs the print loop for a prepared job onto its printer (or its output,
    // when it has one): one OnPrepareDC and OnPrint per page. FALSE when the
    // printer could not be drawn on.
    BOOL PrintPages(CPrintInfo* pInfo);

    // Message handlers. OnCreate adds the view to the creation context's document.
    int OnCreate(LPCREATESTRUCT cs);
    void OnPaint();
    LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);

protected:
    CDocument* m_pDocument = nullptr;

private:
    // A prepared job whose printer prints to a PDF file.
    void PrintToFile(CPrintInfo* pInfo);
    // The job's name: the document's title.
    CString GetPrintTitle() const;

    UINT m_nCommandRunning = 0; // the command being handled, for OnFilePrint

    DECLARE_MESSAGE_MAP()
};
