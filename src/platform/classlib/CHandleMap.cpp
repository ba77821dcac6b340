/*
 * Finds or makes the object that stands for a handle and controls when temporary ones are freed.
 * Each map keeps permanent and temporary objects apart, plus a retired list for temporary objects
 * whose handle was removed. Registered maps share one lock count, and the unlock that brings it to
 * zero can empty them all.
 */
#include "CHandleMap.h"

#include "CObject.h"

#include <vector>

namespace {
struct TempMapState {
    int lockCount = 0;
    std::vector<CHandleMap*> maps;
};
TempMapState& tempState()
{
    static auto* s = new TempMapState; // maps may unregister during process exit
    return *s;
}
} // namespace

CHandleMap::CHandleMap(std::function<CObject*(void*)> makeTemp, std::function<void(CObject*)> detachTemp)
    : m_makeTemp(std::move(makeTemp)), m_detachTemp(std::move(detachTemp))
{
}

CHandleMap::~CHandleMap()
{
    DeleteTemp();
    auto& maps = tempState().maps;
    for (auto it = maps.begin(); it != maps.end(); ++it) {
        if (*it == this) {
            maps.erase(it);
            break;
        }
    }
}

CObject* CHandleMap::FromHandle(void* handle)
{
    if (!handle)
        return nullptr;
    // Permanent objects win, so a temporary one left for the same handle is hidden once
    // SetPermanent has run.
    if (CObject* p = LookupPermanent(handle))
        return p;
    if (CObject* t = LookupTemporary(handle))
        return t;
    if (!m_makeTemp)
        return nullptr;
    CObject* t = m_makeTemp(handle);
    if (t)
        m_temporary[handle] = t;
    return t;
}

CObject* CHandleMap::LookupPermanent(void* handle) const
{
    auto it = m_permanent.find(handle);
    return it == m_permanent.end() ? nullptr : it->second;
}

CObject* CHandleMap::LookupTemporary(void* handle) const
{
    auto it = m_temporary.find(handle);
    return it == m_temporary.end() ? nullptr : it->second;
}

void CHandleMap::SetPermanent(void* handle, CObject* object)
{
    if (!handle)
        return;
    m_permanent[handle] = object;
}

void CHandleMap::RemoveHandle(void* handle)
{
    m_permanent.erase(handle);
    auto it = m_temporary.find(handle);
    if (it != m_temporary.end()) {
        CObject* t = it->second;
        m_temporary.erase(it);
        if (m_detachTemp)
            m_detachTemp(t);
        m_retired.push_back(t);
    }
}

void CHandleMap::DeleteTemp()
{
    // Take the map first: detaching or deleting may look handles up again.
    std::unordered_map<void*, CObject*> temps;
    temps.swap(m_temporary);
    std::vector<CObject*> retired;
    retired.swap(m_retired);
    for (auto& [handle, object] : temps) {
        if (m_detachTemp)
            m_detachTemp(object);
        delete object;
    }
    for (CObject* object : retired)
        delete object;
}

void AfxLockTempMaps()
{
    ++tempState().lockCount;
}

BOOL AfxUnlockTempMaps(BOOL bDeleteTemps)
{
    TempMapState& s = tempState();
    // The zero test comes first, so an unmatched unlock cannot take the count below zero. From 2,
    // the first unlock leaves 1 and returns FALSE; the second reaches 0 and goes on to free if
    // bDeleteTemps is set.
    if (s.lockCount == 0 || --s.lockCount != 0 || !bDeleteTemps)
        return FALSE;
    // Iterates over a copy, since deleting objects could register or unregister maps and
    // invalidate iterators into the shared list.
    const std::vector<CHandleMap*> maps = s.maps;
    for (CHandleMap* m : maps)
        m->DeleteTemp();
    return TRUE;
}

void AfxRegisterTempMap(CHandleMap* map)
{
    if (!map)
        return;
    auto& maps = tempState().maps;
    for (CHandleMap* m : maps)
        if (m == map)
            return;
    maps.push_back(map);
}
