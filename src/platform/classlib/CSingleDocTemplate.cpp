/*
 * Runs New and Open for a program with a single document. OpenDocumentFile has FindOrMakeTarget
 * pick or create the document and frame, fills the document with new content or through OpenInto,
 * then updates the frame. Target::bCreated decides what a failure does: a document and frame made
 * for this call are destroyed, while reused ones stay. AddDocument and RemoveDocument maintain
 * m_pOnlyDoc, and other methods compare against it to learn whether a document outlived a call
 * that may delete it.
 */
#include "CSingleDocTemplate.h"

#include "AfxMessageBox.h"
#include "CFrameWnd.h"
#include "CWinApp.h"

IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                       const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    if (CDocument* doc = m_pOnlyDoc) {
        doc->OnCloseDocument();
        // Compares pointers without reading doc, which may already be freed; RemoveDocument clears
        // m_pOnlyDoc when a document goes.
        if (m_pOnlyDoc == doc) { // not an auto-delete document: it is ours to free
            RemoveDocument(doc);
            delete doc;
        }
    }
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc)
{
    CDocTemplate::AddDocument(pDoc);
    m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc)
{
    CDocTemplate::RemoveDocument(pDoc);
    // Removing some other document leaves the remembered one in place.
    if (m_pOnlyDoc == pDoc)
        m_pOnlyDoc = nullptr;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const
{
    // The position is a mark, not an address: non-null means one document is still to come, and
    // GetNextDoc sets it to null to end the walk.
    return m_pOnlyDoc ? reinterpret_cast<POSITION>(1) : nullptr;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const
{
    CDocument* doc = rPos ? m_pOnlyDoc : nullptr;
    rPos = nullptr;
    return doc;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString name;
    if (!GetDocString(name, docName) || name.IsEmpty())
        name = AfxGetUntitledTitle();
    pDocument->SetTitle(name.GetString());
}

// The document and frame an open works on: the one document and its frame,
// or a new document (and later a frame) made for it.
struct CSingleDocTemplate::Target {
    CDocument* doc = nullptr;
    CFrameWnd* frame = nullptr;
    // TRUE when doc was made for this open, so that a failure may delete it.
    BOOL bCreated = FALSE;
};

BOOL CSingleDocTemplate::FindOrMakeTarget(Target& t)
{
    CWinApp* app = AfxGetApp();
    if (m_pOnlyDoc) {
        t.doc = m_pOnlyDoc;
        // Asked before anything changes: a refusal here leaves the document and its frame as they
        // were.
        if (!t.doc->SaveModified())
            return FALSE;
        for (CFrameWnd* f : t.doc->GetFrames()) {
            t.frame = f;
            break;
        }
        // A document without a frame of its own takes the main window, provided that is a frame
        // window.
        if (!t.frame && app && app->m_pMainWnd && app->m_pMainWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            t.frame = static_cast<CFrameWnd*>(app->m_pMainWnd);
    } else {
        t.doc = CreateNewDocument();
        if (!t.doc) {
            AfxMessageBox(u"无法创建空文档。");
            return FALSE;
        }
        t.bCreated = TRUE;
    }
    if (t.frame)
        return TRUE;
    const BOOL bAutoDelete = t.doc->m_bAutoDelete;
    t.doc->m_bAutoDelete = FALSE; // a failed frame must not take the document with it
    t.frame = CreateNewFrame(t.doc, nullptr);
    t.doc->m_bAutoDelete = bAutoDelete;
    if (!t.frame) {
        AfxMessageBox(u"无法创建空文档。");
        // A document that existed before this call is kept even though it got no frame.
        if (t.bCreated) {
            RemoveDocument(t.doc);
            delete t.doc;
        }
        return FALSE;
    }
    return TRUE;
}

// A frame made for the open goes with its document when a later step fails.
void CSingleDocTemplate::DropNewFrame(const Target& t)
{
    if (!t.bCreated)
        return;
    CWinApp* app = AfxGetApp();
    // Cleared before the window is destroyed, so that the application does not keep a pointer to a
    // dead frame.
    if (app && app->m_pMainWnd == t.frame)
        app->m_pMainWnd = nullptr;
    t.frame->DestroyWindow();
    if (m_pOnlyDoc == t.doc) { // its views did not take it along
        RemoveDocument(t.doc);
        delete t.doc;
    }
}

BOOL CSingleDocTemplate::OpenInto(const Target& t, LPCTSTR lpszPathName, BOOL bAddToMRU, BOOL bMakeVisible)
{
    CDocument* doc = t.doc;
    const BOOL bWasModified = doc->IsModified();
    // Cleared so that, after a failed OnOpenDocument, a set flag means the load had begun to
    // change the content.
    doc->SetModifiedFlag(FALSE);
    if (doc->OnOpenDocument(lpszPathName)) {
        doc->SetPathName(lpszPathName, bAddToMRU);
        return TRUE;
    }
    if (t.bCreated) {
        DropNewFrame(t);
    } else if (!doc->IsModified()) {
        doc->SetModifiedFlag(bWasModified); // nothing was lost: as it was
    } else {
        // The old content is gone: start a new document instead.
        SetDefaultTitle(doc);
        if (doc->OnNewDocument())
            InitialUpdateFrame(t.frame, doc, bMakeVisible);
    }
    return FALSE;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bAddToMRU, BOOL bMakeVisible)
{
    Target t;
    if (!FindOrMakeTarget(t))
        return nullptr;
    if (!lpszPathName || !lpszPathName[0]) {
        SetDefaultTitle(t.doc);
        // A new document opened without showing it is marked as embedded; opening a file does not
        // set this mark.
        if (!bMakeVisible)
            t.doc->m_bEmbedded = TRUE;
        if (!t.doc->OnNewDocument()) {
            DropNewFrame(t);
            return nullptr;
        }
    } else if (!OpenInto(t, lpszPathName, bAddToMRU, bMakeVisible)) {
        return nullptr;
    }
    CWinApp* app = AfxGetApp();
    // The first open makes its frame the main window; a main window already set is left alone.
    if (t.bCreated && app && !app->m_pMainWnd)
        app->m_pMainWnd = t.frame;
    InitialUpdateFrame(t.frame, t.doc, bMakeVisible);
    return t.doc;
}
