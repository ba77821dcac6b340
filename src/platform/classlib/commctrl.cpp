/*
 * Has an empty body, so calling it repeatedly changes nothing.
 */
#include "commctrl.h"

void InitCommonControls()
{
}
