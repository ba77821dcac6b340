/*
 * Ties drawing-object handles to wrapper objects through one process-wide handle map. Attach
 * records a wrapper as the permanent one for its handle, and Detach takes that entry out again;
 * DeleteObject and the destructor both go through Detach. FromHandle goes the other way, from a
 * handle to its permanent wrapper or else to a temporary one of the class that fits the handle's
 * type.
 */
#include "CGdiObject.h"

#include "CBitmap.h"
#include "CBrush.h"
#include "CFont.h"
#include "CHandleMap.h"
#include "CPen.h"

IMPLEMENT_DYNCREATE(CGdiObject, CObject)

namespace {

// Must name the same class as makeWrapper for each type; otherwise FromHandle would find a
// mismatch and replace the temporary wrapper on each call.
const CRuntimeClass* classForType(DWORD type)
{
    switch (type) {
    case OBJ_PEN: return RUNTIME_CLASS(CPen);
    case OBJ_BRUSH: return RUNTIME_CLASS(CBrush);
    case OBJ_FONT: return RUNTIME_CLASS(CFont);
    case OBJ_BITMAP: return RUNTIME_CLASS(CBitmap);
    default: return RUNTIME_CLASS(CGdiObject);
    }
}

CGdiObject* makeWrapper(DWORD type)
{
    switch (type) {
    case OBJ_PEN: return new CPen;
    case OBJ_BRUSH: return new CBrush;
    case OBJ_FONT: return new CFont;
    case OBJ_BITMAP: return new CBitmap;
    default: return new CGdiObject;
    }
}

// Kept to the end of the process: wrappers with static storage detach from
// it while the process exits.
CHandleMap& gdiMap()
{
    static CHandleMap* map = [] {
        auto* m = new CHandleMap(
            [](void* h) -> CObject* {
                CGdiObject* o = makeWrapper(::GetObjectType(static_cast<HGDIOBJ>(h)));
                o->m_hObject = static_cast<HGDIOBJ>(h);
                return o;
            },
            [](CObject* o) { static_cast<CGdiObject*>(o)->m_hObject = nullptr; });
        AfxRegisterTempMap(m);
        return m;
    }();
    return *map;
}

} // namespace

CGdiObject::~CGdiObject()
{
    DeleteObject();
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ handle)
{
    if (!handle)
        return nullptr;
    const DWORD type = ::GetObjectType(handle);
    if (type == 0)
        return nullptr; // not a live drawing object
    CHandleMap& map = gdiMap();
    if (CObject* p = map.LookupPermanent(handle))
        return static_cast<CGdiObject*>(p);
    // A temporary wrapper left from an earlier object at the same address
    // may be of another kind: replace it.
    if (CObject* t = map.LookupTemporary(handle)) {
        if (t->GetRuntimeClass() == classForType(type))
            return static_cast<CGdiObject*>(t);
        // For example, a temporary CPen is retired here when its handle value now belongs to a
        // font; the map's FromHandle below then makes a CFont.
        map.RemoveHandle(handle);
    }
    return static_cast<CGdiObject*>(map.FromHandle(handle));
}

void CGdiObject::DeleteTempMap()
{
    gdiMap().DeleteTemp();
}

BOOL CGdiObject::Attach(HGDIOBJ handle)
{
    if (!handle || m_hObject)
        return FALSE;
    m_hObject = handle;
    gdiMap().SetPermanent(handle, this);
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    if (h) {
        CHandleMap& map = gdiMap();
        // A temporary wrapper is not the permanent entry, so detaching it leaves another object's
        // registration alone.
        if (map.LookupPermanent(h) == this)
            map.RemoveHandle(h);
    }
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // Detach runs first, so the map entry is gone before the handle value can be reused for a new
    // object.
    return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int size, LPVOID out) const
{
    return m_hObject ? ::GetObjectW(m_hObject, size, out) : 0;
}

BOOL CGdiObject::CreateStockObject(int index)
{
    return Attach(::GetStockObject(index));
}

// ---- creation helpers ----------------------------------------------------------

BOOL CGdiObject::AttachNew(HGDIOBJ handle)
{
    if (!handle)
        return FALSE;
    if (!Attach(handle)) {
        ::DeleteObject(handle);
        return FALSE;
    }
    return TRUE;
}
