// Identifiers of the application's own resources and commands.
#pragma once

#include "ViewIds.h"

constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDR_MAINFRAME = 128;
constexpr unsigned IDP_OLE_INIT_FAILED = 100; // a prompt string: shares its number with the About box
