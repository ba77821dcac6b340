/*
 * Keeps the sets of addresses that decide whether a handle is valid, and postpones deleting
 * objects that DCs still hold. A registered object is live until GdiDestroy(); if selected, it
 * then moves to the pending set until GdiRelease() drops the last selection. Each GdiAddRef()
 * therefore needs one matching GdiRelease(). The sets and counts are unlocked, so calls must not
 * overlap between threads.
 */
#include "GdiObject.h"

#include "GdiBitmap.h"

#include <unordered_set>

namespace {
// Never destroyed: wrappers with static storage may delete handles during
// process exit, after ordinary statics are gone.
std::unordered_set<const void*>& liveObjects()
{
    static auto* set = new std::unordered_set<const void*>;
    return *set;
}
std::unordered_set<const void*>& liveDCs()
{
    static auto* set = new std::unordered_set<const void*>;
    return *set;
}
// Objects whose deletion waits for the last DC to let go.
std::unordered_set<const void*>& pendingObjects()
{
    static auto* set = new std::unordered_set<const void*>;
    return *set;
}
} // namespace

HGDIOBJ GdiRegister(GdiObject* object)
{
    if (!object)
        return nullptr;
    liveObjects().insert(object);
    return object->handle();
}

GdiObject* GdiLookup(HGDIOBJ handle)
{
    if (!handle || !liveObjects().count(handle))
        return nullptr;
    return reinterpret_cast<GdiObject*>(handle);
}

GdiObject* GdiLookupAny(HGDIOBJ handle)
{
    if (GdiObject* o = GdiLookup(handle))
        return o;
    if (handle && pendingObjects().count(handle))
        return reinterpret_cast<GdiObject*>(handle);
    return nullptr;
}

bool GdiDestroy(GdiObject* object)
{
    if (!object)
        return false;
    // Reports success but changes nothing, so the handle stays valid.
    if (object->stock)
        return true;
    // Done for selected objects too: GdiLookup() refuses the handle at once, while GdiLookupAny()
    // still finds it.
    liveObjects().erase(object);
    if (object->selections > 0) {
        object->deletePending = true;
        pendingObjects().insert(object);
        return true;
    }
    delete object;
    return true;
}

void GdiAddRef(GdiObject* object)
{
    if (object)
        ++object->selections;
}

void GdiRelease(GdiObject* object)
{
    if (!object)
        return;
    if (--object->selections <= 0) {
        // A release without a selection would leave -1, and the next GdiAddRef() would then count
        // to 0 instead of 1.
        object->selections = 0;
        if (object->type() == OBJ_BITMAP)
            static_cast<GdiBitmap*>(object)->selectedIn = nullptr;
        if (object->deletePending) {
            // The address leaves the set before the memory is freed, since a later allocation may
            // reuse it.
            pendingObjects().erase(object);
            delete object;
        }
    }
}

void GdiRegisterDC(GdiDC* dc)
{
    liveDCs().insert(dc);
}

void GdiUnregisterDC(GdiDC* dc)
{
    liveDCs().erase(dc);
}

GdiDC* GdiLookupDC(HDC hdc)
{
    if (!hdc || !liveDCs().count(hdc))
        return nullptr;
    return reinterpret_cast<GdiDC*>(hdc);
}
