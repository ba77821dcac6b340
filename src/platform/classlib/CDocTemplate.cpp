/*
 * Makes documents and frames from runtime classes and ties each document to its template by a back
 * pointer. The list of documents belongs to the derived class: saving and closing walk it through
 * GetFirstDocPosition and GetNextDoc. The document string is loaded once, on first need, and split
 * into fields on request.
 */
#include "CDocTemplate.h"

#include "CCreateContext.h"
#include "CFrameWnd.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)

CString AfxGetUntitledTitle()
{
    return CString(u"Untitled");
}

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
}

CDocTemplate::~CDocTemplate() = default;

void CDocTemplate::LoadTemplate()
{
    if (m_bLoaded)
        return;
    // Set before the load, so a string that cannot be loaded is not tried again.
    m_bLoaded = true;
    m_strDocStrings.LoadString(m_nIDResource);
}

BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const
{
    rString.Empty();
    if (!m_bLoaded)
        const_cast<CDocTemplate*>(this)->LoadTemplate();
    const CString& all = m_strDocStrings;
    int start = 0;
    // Skips one separator per field. In "App\nDoc\nNew", index 1 starts at 4 and ends at 7, giving
    // "Doc"; index 3 runs out of separators and fails.
    for (int field = 0; field < int(index); ++field) {
        const int next = all.Find(u'\n', start);
        if (next < 0)
            return FALSE;
        start = next + 1;
    }
    // A start equal to the length is allowed: it is an empty last field after a trailing
    // separator.
    if (start > all.GetLength() || (start == 0 && all.IsEmpty() && index != windowTitle))
        return FALSE;
    const int end = all.Find(u'\n', start);
    rString = end < 0 ? all.Mid(start) : all.Mid(start, end - start);
    return TRUE;
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    if (pDoc)
        pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    // A document that has since moved to another template keeps its link to that one.
    if (pDoc && pDoc->m_pDocTemplate == this)
        pDoc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_pDocClass)
        return nullptr;
    CObject* object = m_pDocClass->CreateObject();
    if (!object)
        return nullptr;
    // The cast below is unchecked, so an object of another class is deleted here and reported as a
    // failure.
    if (!object->IsKindOf(RUNTIME_CLASS(CDocument))) {
        delete object;
        return nullptr;
    }
    CDocument* doc = static_cast<CDocument*>(object);
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    if (!m_pFrameClass)
        return nullptr;
    // Carries the document and the view class through LoadFrame to the creation of the frame.
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;

    CObject* object = m_pFrameClass->CreateObject();
    if (!object)
        return nullptr;
    if (!object->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
        delete object;
        return nullptr;
    }
    CFrameWnd* frame = static_cast<CFrameWnd*>(object);
    // A frame that fails to load has deleted itself with its window.
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
        return nullptr;
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    if (pFrame)
        pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

BOOL CDocTemplate::SaveAllModified()
{
    POSITION pos = GetFirstDocPosition();
    while (pos) {
        // GetNextDoc moves pos on before the document is asked. The first refusal stops the walk,
        // and the documents before it have already been handled.
        CDocument* doc = GetNextDoc(pos);
        if (doc && !doc->SaveModified())
            return FALSE;
    }
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    for (;;) {
        // Starts again from the head each time, because closing a document can remove it and make
        // a kept position invalid.
        POSITION pos = GetFirstDocPosition();
        CDocument* doc = pos ? GetNextDoc(pos) : nullptr;
        if (!doc)
            return;
        doc->OnCloseDocument(); // an auto-delete document leaves the list
        pos = GetFirstDocPosition();
        // The closed document may be deleted by now, so its pointer is only compared. Without this
        // test, a document that stays at the head would be closed forever.
        if (pos && GetNextDoc(pos) == doc)
            return; // one that stays is its owner's to free
    }
}
