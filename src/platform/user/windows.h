// Everything of the platform's window and drawing services in one include.
#pragma once

#include "imm.h"
#include "winbase.h"
#include "windef.h"
#include "wingdi.h"
#include "winuser.h"
