// Identifiers of the application's own resources and commands.
#pragma once

#include "ViewIds.h"

constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDR_MAINFRAME = 128;
