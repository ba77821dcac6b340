// Identifiers of the resources and commands the view layer handles; the
// application's resource header names them from here.
#pragma once

constexpr unsigned IDD_ANGLE = 132;
constexpr int IDC_ANGLE = 1003;
constexpr unsigned ID_SETTINGS_ANGLE = 32772;
constexpr unsigned ID_SETTINGS_FONT = 32773;
