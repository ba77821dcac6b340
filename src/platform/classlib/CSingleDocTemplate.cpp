/*
 * Keeps one document and its frame in use across New and Open. OpenDocumentFile lets the current
 * document save itself, or creates a document and frame when there is none, then resets the
 * document or loads a path into it and runs the initial update. AddDocument and RemoveDocument
 * fill and empty m_pOnlyDoc; the destructor and the failure path compare it with a local pointer
 * to learn whether the document still exists and has to be deleted.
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
    // After OnCloseDocument the local pointer is only compared until m_pOnlyDoc shows that the
    // document still exists.
    if (CDocument* doc = m_pOnlyDoc) {
        doc->OnCloseDocument();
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
    if (m_pOnlyDoc == pDoc)
        m_pOnlyDoc = nullptr;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const
{
    // The position is just a non-null marker, not an address. GetNextDoc tests it and sets it to
    // null, so a loop over the documents runs at most once.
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

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bAddToMRU, BOOL bMakeVisible)
{
    CWinApp* app = AfxGetApp();
    CDocument* doc = nullptr;
    CFrameWnd* frame = nullptr;
    BOOL bCreated = FALSE;
    const BOOL bOpen = lpszPathName && lpszPathName[0];

    if (m_pOnlyDoc) {
        doc = m_pOnlyDoc;
        // Asked before anything changes, so a refusal leaves the document, its title and its frame
        // as they were.
        if (!doc->SaveModified())
            return nullptr;
        for (CFrameWnd* f : doc->GetFrames()) {
            frame = f;
            break;
        }
        if (!frame && app && app->m_pMainWnd && app->m_pMainWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            frame = static_cast<CFrameWnd*>(app->m_pMainWnd);
    } else {
        doc = CreateNewDocument();
        if (!doc) {
            AfxMessageBox(u"无法创建空文档。");
            return nullptr;
        }
        bCreated = TRUE;
    }

    if (!frame) {
        const BOOL bAutoDelete = doc->m_bAutoDelete;
        doc->m_bAutoDelete = FALSE; // a failed frame must not take the document with it
        frame = CreateNewFrame(doc, nullptr);
        // Put back before the result is tested, so success and failure both leave the document its
        // own setting.
        doc->m_bAutoDelete = bAutoDelete;
        if (!frame) {
            AfxMessageBox(u"无法创建空文档。");
            if (bCreated) {
                RemoveDocument(doc);
                delete doc;
            }
            return nullptr;
        }
    }

    // A frame made here goes with its document when a step below fails.
    auto dropNewFrame = [&]() {
        if (!bCreated)
            return;
        // Cleared while the frame still exists, so the application does not keep a pointer to a
        // destroyed window.
        if (app && app->m_pMainWnd == frame)
            app->m_pMainWnd = nullptr;
        frame->DestroyWindow();
        if (m_pOnlyDoc == doc) { // its views did not take it along
            RemoveDocument(doc);
            delete doc;
        }
    };

    if (!bOpen) {
        SetDefaultTitle(doc);
        if (!bMakeVisible)
            doc->m_bEmbedded = TRUE;
        if (!doc->OnNewDocument()) {
            dropNewFrame();
            return nullptr;
        }
    } else {
        const BOOL bWasModified = doc->IsModified();
        // With the flag cleared, a failed load can be judged by it: set again means the load
        // changed the content, still clear means the old content and its old flag stand.
        doc->SetModifiedFlag(FALSE);
        if (!doc->OnOpenDocument(lpszPathName)) {
            if (bCreated) {
                dropNewFrame();
            } else if (!doc->IsModified()) {
                doc->SetModifiedFlag(bWasModified); // nothing was lost: as it was
            } else {
                // The old content is gone: start a new document instead.
                SetDefaultTitle(doc);
                if (!doc->OnNewDocument())
                    return nullptr;
                InitialUpdateFrame(frame, doc, bMakeVisible);
            }
            return nullptr;
        }
        doc->SetPathName(lpszPathName, bAddToMRU);
    }

    if (bCreated && app && !app->m_pMainWnd)
        app->m_pMainWnd = frame;
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}
