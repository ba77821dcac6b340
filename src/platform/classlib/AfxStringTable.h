// The string table that CString::LoadString reads. The class library holds no
// strings itself: the application supplies a lookup once its tables exist.
#pragma once

#include "windef.h"

// The lookup returns the string of an identifier, or null when there is none.
// The returned units must stay valid for as long as the lookup is installed.
// Passing null removes the lookup.
void AfxSetStringLookup(const WCHAR* (*lookup)(UINT id));
