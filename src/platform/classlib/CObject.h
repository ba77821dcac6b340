// Root of the class library's object model: run-time class information and
// creation of an object from its run-time class.
#pragma once

#include "windef.h"

class CObject;

// One static record per class. The base pointers form a chain that ends at CObject, and type tests
// compare record addresses, so a copied record would not match.
struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    CObject* (*m_pfnCreateObject)();   // null when the class cannot be created by name
    const CRuntimeClass* m_pBaseClass; // null for CObject

    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    static const CRuntimeClass* FromName(const char* lpszClassName);
};

// Copying is deleted for the whole hierarchy, and the virtual destructor lets an object made by
// CreateObject be deleted through a CObject pointer.
class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

// Registers a class for lookup by name; used by the IMPLEMENT_ macros.
struct AFX_CLASSINIT {
    // Stores only the pointer, so the record must live as long as lookups can happen.
    explicit AFX_CLASSINIT(const CRuntimeClass* pClass);
};

// Pastes the name, so RUNTIME_CLASS(CPen) becomes &CPen::classCPen; a qualified name would not
// work.
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// Leaves the class in its public section, so members that follow need their own access specifier.
#define DECLARE_DYNAMIC(class_name)                                   \
public:                                                               \
    static const CRuntimeClass class##class_name;                     \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                 \
    DECLARE_DYNAMIC(class_name)                                       \
    static CObject* CreateObject();

// Belongs in one source file per class, because it defines the static record. The file-level
// _init_ object registers that record before lookups by name can find it.
#define IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, pfnNew)  \
    const CRuntimeClass class_name::class##class_name = {             \
        #class_name, int(sizeof(class_name)), pfnNew,                 \
        RUNTIME_CLASS(base_class_name)};                              \
    const CRuntimeClass* class_name::GetRuntimeClass() const          \
    {                                                                 \
        return RUNTIME_CLASS(class_name);                             \
    }                                                                 \
    static const AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                \
    IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, nullptr)

// Needs a default constructor, and DECLARE_DYNCREATE in the class for the CreateObject
// declaration.
#define IMPLEMENT_DYNCREATE(class_name, base_class_name)              \
    CObject* class_name::CreateObject() { return new class_name; }    \
    IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, &class_name::CreateObject)
