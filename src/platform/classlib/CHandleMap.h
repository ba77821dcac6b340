// Maps from platform handles to their class-library objects. Handles without
// a permanent object get a temporary one, which lives until the temporary
// maps are unlocked with deletion (or the next idle time).
#pragma once

#include "windef.h"

#include <functional>
#include <unordered_map>
#include <vector>

class CObject;

class CHandleMap {
public:
    // makeTemp creates a temporary object for a handle; attachTemp/detachTemp
    // bind and unbind the handle so deleting a temporary object never frees it.
    CHandleMap(std::function<CObject*(void*)> makeTemp, std::function<void(CObject*)> detachTemp);
    ~CHandleMap();

    CObject* FromHandle(void* handle);          // permanent, else temporary (made on demand)
    CObject* LookupPermanent(void* handle) const;
    CObject* LookupTemporary(void* handle) const;
    void SetPermanent(void* handle, CObject* object);
    // From both maps. A temporary object of the handle forgets it and is
    // freed with the other temporary objects, so pointers to it stay valid
    // until then.
    void RemoveHandle(void* handle);
    void DeleteTemp();                          // frees every temporary object

private:
    std::function<CObject*(void*)> m_makeTemp;
    std::function<void(CObject*)> m_detachTemp;
    std::unordered_map<void*, CObject*> m_permanent;
    std::unordered_map<void*, CObject*> m_temporary;
    std::vector<CObject*> m_retired; // detached temporary objects awaiting DeleteTemp
};

// While locked (a count), temporary objects are not freed at idle time.
void AfxLockTempMaps();
// Unlocks once; when the count reaches 0 and bDeleteTemps is set, frees every
// temporary object of every map. Returns whether they were freed.
BOOL AfxUnlockTempMaps(BOOL bDeleteTemps = TRUE);
// Registers a map so AfxUnlockTempMaps reaches it.
void AfxRegisterTempMap(CHandleMap* map);
