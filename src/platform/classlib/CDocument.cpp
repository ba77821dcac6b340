/*
 * Keeps a document's title, path, modified flag and view list, and runs the open, save and close
 * sequences over them. The save commands pass through DoFileSave and DoSave to OnSaveDocument,
 * which streams the content through a CArchive over a CFile; OnOpenDocument reads it back the same
 * way. Closing goes from SaveModified, which may ask the user, to OnCloseDocument, which destroys
 * the frames and may then delete the object. Removing the last view of an auto-delete document
 * ends in that same call.
 */
#include "CDocument.h"

#include "AfxIds.h"
#include "AfxMessageBox.h"
#include "AfxPath.h"
#include "CArchive.h"
#include "CDocTemplate.h"
#include "CFile.h"
#include "CFrameWnd.h"
#include "CStringQt.h"
#include "CView.h"
#include "CWinApp.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_CLOSE, &CDocument::OnFileClose)
    ON_COMMAND(ID_FILE_SAVE, &CDocument::OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, &CDocument::OnFileSaveAs)
END_MESSAGE_MAP()

struct AFX_POSITION_ {};

namespace {

// Index 0 is stored as 1, so the first view is not mistaken for the null that ends a walk. The
// result is a number in pointer form and must not be dereferenced.
POSITION positionOf(size_t index)
{
    return reinterpret_cast<POSITION>(index + 1);
}

size_t indexOf(POSITION pos)
{
    return reinterpret_cast<size_t>(pos) - 1;
}

} // namespace

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    // Cleared directly rather than through RemoveView, whose OnChangedViewList could close and
    // delete the document again from inside its own destructor.
    for (CView* view : m_viewList)
        view->m_pDocument = nullptr;
    m_viewList.clear();
    // A frame can hold this document without having a view in m_viewList, so the whole list of
    // frames is told.
    for (CFrameWnd* frame : CFrameWnd::GetAllFrames())
        frame->ForgetDocument(this);
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCTSTR lpszTitle)
{
    m_strTitle = CString(lpszTitle);
    UpdateFrameCounts();
}

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU)
{
    // The path keeps the name's bytes; the title shows them readably.
    m_strPathName = AfxAbsolutePath(CString(lpszPathName));
    SetTitle(AfxPathForDisplay(AfxPathFileName(m_strPathName)).GetString());
    if (bAddToMRU)
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName);
}

void CDocument::AddView(CView* pView)
{
    // A view is listed at most once, so a single RemoveView takes it out completely.
    if (!pView || std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end())
        return;
    m_viewList.push_back(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView)
{
    auto it = std::find(m_viewList.begin(), m_viewList.end(), pView);
    if (it == m_viewList.end())
        return;
    // Both links are cut before the notification, because m_viewList may no longer exist once
    // OnChangedViewList returns.
    m_viewList.erase(it);
    pView->m_pDocument = nullptr;
    OnChangedViewList(); // may delete this document
}

POSITION CDocument::GetFirstViewPosition() const
{
    return m_viewList.empty() ? nullptr : positionOf(0);
}

CView* CDocument::GetNextView(POSITION& rPosition) const
{
    const size_t index = indexOf(rPosition);
    if (!rPosition || index >= m_viewList.size()) {
        rPosition = nullptr;
        return nullptr;
    }
    // The position moves on before the view is returned: with two views it runs 1, 2, null, so the
    // call that yields the last view already ends the caller's loop.
    rPosition = index + 1 < m_viewList.size() ? positionOf(index + 1) : nullptr;
    return m_viewList[index];
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    // Walks a copy, since a view's OnUpdate may add or remove views. The second find skips a view
    // that has left meanwhile and whose pointer may be stale.
    const std::vector<CView*> views = m_viewList;
    for (CView* view : views)
        if (view != pSender && std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end())
            view->OnUpdate(pSender, lHint, pHint);
}

std::vector<CFrameWnd*> CDocument::GetFrames() const
{
    std::vector<CFrameWnd*> frames;
    for (CView* view : m_viewList)
        if (CFrameWnd* frame = view->GetParentFrame())
            if (std::find(frames.begin(), frames.end(), frame) == frames.end())
                frames.push_back(frame);
    // The second pass adds frames whose active document is this one though no listed view led to
    // them. The duplicate checks keep a frame with two views to one entry.
    for (CFrameWnd* frame : CFrameWnd::GetAllFrames())
        if (frame->ShowsDocument(this) && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    return frames;
}

void CDocument::UpdateFrameCounts()
{
    for (CFrameWnd* frame : GetFrames())
        frame->OnUpdateFrameTitle(TRUE);
}

void CDocument::OnChangedViewList()
{
    if (m_viewList.empty() && m_bAutoDelete) {
        // May delete this object, so the return must follow before a member is read again.
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

void CDocument::DeleteContents()
{
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName)
{
    CFile file;
    CFileException error;
    if (!file.Open(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        ReportSaveLoadException(lpszPathName, &error, FALSE);
        return FALSE;
    }
    // Runs only after the file has opened, so a path that cannot be opened leaves the present
    // content alone.
    DeleteContents();
    SetModifiedFlag(TRUE); // until the content is in
    try {
        // An empty file is an empty document: nothing to read.
        if (file.GetLength() != 0) {
            CArchive ar(&file, CArchive::load);
            ar.m_pDocument = this;
            Serialize(ar);
            ar.Close();
        }
        file.Close();
    } catch (const CFileException& e) {
        file.Abort();
        // Drops whatever Serialize had read before the failure, so no half-loaded content stays
        // behind.
        DeleteContents();
        ReportSaveLoadException(lpszPathName, &e, FALSE);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR lpszPathName)
{
    CFile file;
    CFileException error;
    if (!file.Open(lpszPathName, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &error)) {
        ReportSaveLoadException(lpszPathName, &error, TRUE);
        return FALSE;
    }
    try {
        CArchive ar(&file, CArchive::store);
        ar.m_pDocument = this;
        Serialize(ar);
        // The archive must finish before the file: file.Close() commits what has been written by
        // then, and a later Write would throw.
        ar.Close();
        file.Close(); // the new content replaces the file only now
    } catch (const CFileException& e) {
        file.Abort();
        ReportSaveLoadException(lpszPathName, &e, TRUE);
        return FALSE;
    }
    // Reached only after the commit. A failed save leaves the flag as it was, so SaveModified
    // still asks about the changes.
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::ReportSaveLoadException(LPCTSTR lpszPathName, const CFileException* e, BOOL bSaving)
{
    const CString path(lpszPathName);
    CString text(bSaving ? u"保存文档失败：" : u"打开文档失败：");
    text += AfxPathForDisplay(path);
    text += CString(u"\n");
    text += e ? e->GetErrorMessage() : CFileException().GetErrorMessage();
    if (bSaving)
        text += CString(u"\n原有文件保持不变。");
    AfxMessageBox(text.GetString(), MB_OK | MB_ICONEXCLAMATION);
}

void CDocument::OnCloseDocument()
{
    // Frames go first; their views leave this document without closing it again.
    const BOOL bAutoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    // Destroying a frame changes the view and frame lists, but the loop walks the separate vector
    // that GetFrames returned.
    for (CFrameWnd* frame : GetFrames())
        if (frame->GetSafeHwnd())
            frame->DestroyWindow();
    m_bAutoDelete = bAutoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    CString name = m_strPathName.IsEmpty() ? m_strTitle : AfxPathForDisplay(AfxPathFileName(m_strPathName));
    CString prompt(u"是否保存对“");
    prompt += name;
    prompt += CString(u"”的更改？");
    switch (AfxMessageBox(prompt.GetString(), MB_YESNOCANCEL)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    // The answer No also gives TRUE: the changes are given up, while Yes lets a failed or
    // cancelled save stop the closing.
    default:
        return TRUE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd*)
{
    return SaveModified();
}

void CDocument::Serialize(CArchive&)
{
}

// A given path is used as it is. Otherwise the prompt starts from the current path or, for an
// unnamed document with bReplace, from the title: "a/b" with the filter extension "txt" proposes
// "a_b.txt", while "notes.TXT" gets nothing added.
BOOL CDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace)
{
    CString newName(lpszPathName);
    if (newName.IsEmpty()) {
        CWinApp* app = AfxGetApp();
        if (!app)
            return FALSE;
        newName = m_strPathName;
        if (bReplace && newName.IsEmpty()) {
            // Proposes the title, without characters a file name cannot hold.
            QString proposal = ToQString(m_strTitle);
            proposal.replace(QLatin1Char('/'), QLatin1Char('_'));
            CString ext;
            if (m_pDocTemplate && m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty()) {
                QString e = ToQString(ext);
                if (!e.startsWith(QLatin1Char('.')))
                    e.prepend(QLatin1Char('.'));
                if (!proposal.endsWith(e, Qt::CaseInsensitive))
                    proposal += e;
            }
            newName = FromQString(proposal);
        }
        if (!app->DoPromptFileName(newName, 0, 0, FALSE, m_pDocTemplate))
            return FALSE;
    }
    if (!OnSaveDocument(newName.GetString()))
        return FALSE;
    // The name changes only after a successful save. With bReplace FALSE a copy has been written
    // and the document keeps its path and title.
    if (bReplace)
        SetPathName(newName.GetString());
    return TRUE;
}

BOOL CDocument::DoFileSave()
{
    if (!m_strPathName.IsEmpty()) {
        const std::string native = AfxPathToNative(m_strPathName);
        // A failing stat, as for a file deleted since, still saves to the stored path and so
        // creates it again. Only an existing file without write access falls through to the name
        // prompt.
        struct stat st {};
        // A file that cannot be written any more is saved under a new name.
        if (::stat(native.c_str(), &st) != 0 || ::access(native.c_str(), W_OK) == 0)
            return DoSave(m_strPathName.GetString());
    }
    return DoSave(nullptr);
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDocument::OnFileClose()
{
    if (!SaveModified())
        return;
    // Has to stay the last statement, because the document may be gone afterwards.
    OnCloseDocument();
}

void CDocument::OnFileSave()
{
    DoFileSave();
}

void CDocument::OnFileSaveAs()
{
    DoSave(nullptr);
}
