// The application's resource tables: menu, accelerators, strings, toolbar,
// icon, dialog templates and version information.
#pragma once

#include "AfxResource.h"

const AFX_RESOURCES& SlantpadResources();
