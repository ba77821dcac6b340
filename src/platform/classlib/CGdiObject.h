// Base of the drawing-object wrappers: owns one drawing-object handle.
#pragma once

#include "CObject.h"
#include "wingdi.h"

class CGdiObject : public CObject {
    DECLARE_DYNCREATE(CGdiObject)
public:
    HGDIOBJ m_hObject = nullptr;

    CGdiObject() = default;
    ~CGdiObject() override; // deletes the handle it holds

    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }

    // A wrapper for a handle; a temporary one (freed with the temporary maps)
    // when the handle has no permanent wrapper.
    static CGdiObject* FromHandle(HGDIOBJ handle);
    static void DeleteTempMap();

    BOOL Attach(HGDIOBJ handle);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    int GetObject(int size, LPVOID out) const;
    BOOL CreateStockObject(int index);

protected:
    // Attaches a handle just made; when this object already holds one, the
    // new handle is deleted rather than leaked, and the result is FALSE.
    BOOL AttachNew(HGDIOBJ handle);
};
