// The template of a single-document program: one document at a time, shown
// in the one main frame, reused by every New and Open.
#pragma once

#include "CDocTemplate.h"

class CSingleDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CSingleDocTemplate)
public:
    CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                       const CRuntimeClass* pViewClass);
    ~CSingleDocTemplate() override; // closes its document

    void AddDocument(CDocument* pDoc) override;
    void RemoveDocument(CDocument* pDoc) override;
    POSITION GetFirstDocPosition() const override;
    CDocument* GetNextDoc(POSITION& rPos) const override;
    CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE, BOOL bMakeVisible = TRUE) override;
    void SetDefaultTitle(CDocument* pDocument) override;

    CDocument* GetOnlyDocument() const { return m_pOnlyDoc; }

protected:
    CDocument* m_pOnlyDoc = nullptr;

private:
    // The steps of OpenDocumentFile.
    struct Target;
    BOOL FindOrMakeTarget(Target& t);
    void DropNewFrame(const Target& t);
    // Opens the file into the target's document; FALSE, with what failed
    // undone, when it cannot be opened.
    BOOL OpenInto(const Target& t, LPCTSTR lpszPathName, BOOL bAddToMRU, BOOL bMakeVisible);
};
