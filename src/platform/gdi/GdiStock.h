// The stock pens, brushes, fonts and bitmap, shared and never deleted.
#pragma once

#include "GdiObject.h"

// The stock object of an index (wingdi.h's *_BRUSH, *_PEN, *_FONT), made on
// first use and never deleted; null for an unknown index.
GdiObject* GdiStock(int index);
