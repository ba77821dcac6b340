// Start-up steps of the original platform that nothing here needs: there is
// no component system to start and no control container to set up.
#pragma once

#include "windef.h"

class COccManager;

// Always succeeds.
BOOL AfxOleInit();
// Does nothing: the program's dialogs hold standard controls only.
void AfxEnableControlContainer(COccManager* pOccManager = nullptr);
