/*
 * Reports success for one start-up call and ignores the other, keeping no state.
 */
#include "AfxOleInit.h"

BOOL AfxOleInit()
{
    return TRUE;
}

void AfxEnableControlContainer(COccManager*)
{
}
