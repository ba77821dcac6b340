// Identifiers of the application's own resources and commands.
#pragma once

constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDR_MAINFRAME = 128;
constexpr unsigned IDD_ANGLE = 132;
constexpr int IDC_ANGLE = 1003;
constexpr unsigned ID_SETTINGS_ANGLE = 32772;
constexpr unsigned ID_SETTINGS_FONT = 32773;
