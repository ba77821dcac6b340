// Drawing objects behind the handles, and the registry of live handles.
// A handle is the address of its object; every entry point looks the address
// up here first, so a stale or made-up handle is refused, never dereferenced.
#pragma once

#include "wingdi.h"

class GdiDC;

class GdiObject {
public:
    explicit GdiObject(DWORD type) : m_type(type) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    DWORD type() const { return m_type; }
    HGDIOBJ handle() { return reinterpret_cast<HGDIOBJ>(this); }

    bool stock = false;
    // DC selections (saved DC states included) that keep the object alive.
    int selections = 0;
    // DeleteObject was called while selected: freed at the last release.
    bool deletePending = false;

private:
    DWORD m_type;
};

// Registers a new object and returns its handle.
HGDIOBJ GdiRegister(GdiObject* object);
// The live object of a handle, or null (also for handles whose deletion is pending).
GdiObject* GdiLookup(HGDIOBJ handle);
// Like GdiLookup, also returning objects whose deletion is pending.
GdiObject* GdiLookupAny(HGDIOBJ handle);
// Deletes the object, or marks it for deletion while a DC still holds it.
// Stock objects are never deleted.
bool GdiDestroy(GdiObject* object);
// Selection bookkeeping.
void GdiAddRef(GdiObject* object);
void GdiRelease(GdiObject* object);

template <typename T>
T* GdiLookupAs(HGDIOBJ handle, DWORD type)
{
    GdiObject* o = GdiLookup(handle);
    return o && o->type() == type ? static_cast<T*>(o) : nullptr;
}

// DCs have their own registry.
void GdiRegisterDC(GdiDC* dc);
void GdiUnregisterDC(GdiDC* dc);
GdiDC* GdiLookupDC(HDC hdc);
