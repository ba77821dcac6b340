// The class library in one include.
#pragma once

#include "windows.h"

#include "CBitmap.h"
#include "CBrush.h"
#include "CClientDC.h"
#include "CCmdTarget.h"
#include "CDC.h"
#include "CFont.h"
#include "CGdiObject.h"
#include "CHandleMap.h"
#include "CObject.h"
#include "CPaintDC.h"
#include "CPen.h"
#include "CPoint.h"
#include "CRect.h"
#include "CSize.h"
#include "CString.h"
#include "CWnd.h"
