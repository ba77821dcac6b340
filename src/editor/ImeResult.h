// Reading the result of a composition from a window's input context.
#pragma once

#include "afxwin.h"

#include <optional>

// The result string, read through a global memory block as the input method
// hands it over; none when there is no result or no block could be had.
std::optional<CString> ReadImeResult(HWND window);
