// A document: the data behind the views of a frame, with its title, path,
// modified flag and the file commands Save, Save As and Close.
#pragma once

#include "CCmdTarget.h"
#include "CString.h"

#include <vector>

class CArchive;
class CDocTemplate;
class CFileException;
class CFrameWnd;
class CView;

// An opaque position in a list walked with GetFirst…Position / GetNext….
struct AFX_POSITION_;
typedef AFX_POSITION_* POSITION;

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override; // leaves its template; its views forget it

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCTSTR lpszTitle);
    const CString& GetPathName() const { return m_strPathName; }
    // Stores the full path, takes the file name as the title and, with
    // bAddToMRU, puts the file on the application's recent-file list.
    virtual void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE);
    void ClearPathName() { m_strPathName.Empty(); }
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified ? TRUE : FALSE; }

    // The views that show this document.
    void AddView(CView* pView);
    void RemoveView(CView* pView);
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& rPosition) const;
    const std::vector<CView*>& GetViews() const { return m_viewList; }
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);
    // Brings the captions of the frames that show this document up to date.
    void UpdateFrameCounts();
    // The frames that show this document.
    std::vector<CFrameWnd*> GetFrames() const;

    // Overridables of the document's life.
    virtual void OnChangedViewList(); // the last view gone: close an auto-delete document
    virtual void DeleteContents();
    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
    virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);
    virtual void OnCloseDocument();
    virtual BOOL SaveModified(); // TRUE when the document may be closed
    virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
    virtual void Serialize(CArchive& ar);
    // Save to lpszPathName, or ask for a name when it is null or empty; with
    // bReplace the document takes the new name.
    virtual BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE);
    virtual BOOL DoFileSave();
    // The one message box for a failed open or save.
    virtual void ReportSaveLoadException(LPCTSTR lpszPathName, const CFileException* e, BOOL bSaving);

    // Commands then go to the document's template.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Command handlers.
    void OnFileClose();
    void OnFileSave();
    void OnFileSaveAs();

    BOOL m_bAutoDelete = TRUE; // deleted when its last view goes
    BOOL m_bEmbedded = FALSE;

protected:
    friend class CDocTemplate;
    CDocTemplate* m_pDocTemplate = nullptr;
    CString m_strTitle;
    CString m_strPathName;
    BOOL m_bModified = FALSE;
    std::vector<CView*> m_viewList;

    DECLARE_MESSAGE_MAP()
};
