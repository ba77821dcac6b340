/*
 * Includes the class library's main header and returns success at once.
 */
#include "afxwin.h"

int main()
{
    return 0;
}
