/*
 * Answers run-time type questions by following static class records from derived to base,
 * comparing them by address. AFX_CLASSINIT objects fill one shared list, which FromName searches
 * in order of registration. IsKindOf starts from the virtual GetRuntimeClass, so it sees the
 * object's real class.
 */
#include "CObject.h"

#include <cstring>
#include <vector>

namespace {
// A function-local list, so registration from other translation units'
// static initialisers never meets an unconstructed container.
std::vector<const CRuntimeClass*>& registeredClasses()
{
    static std::vector<const CRuntimeClass*> classes;
    return classes;
}
} // namespace

const CRuntimeClass CObject::classCObject = {"CObject", int(sizeof(CObject)), nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

CObject* CRuntimeClass::CreateObject() const
{
    // The caller owns the new object and gets null from a class declared without creation.
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    // A class counts as derived from itself, and a null pBaseClass gives FALSE.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == pBaseClass)
            return TRUE;
    return FALSE;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* lpszClassName)
{
    if (!lpszClassName)
        return nullptr;
    for (const CRuntimeClass* c : registeredClasses())
        if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0)
            return c;
    return nullptr;
}

AFX_CLASSINIT::AFX_CLASSINIT(const CRuntimeClass* pClass)
{
    registeredClasses().push_back(pClass);
}
