// The application object: creates the single-document template, carries out
// the command line and answers the About command.
#pragma once

#include "CWinApp.h"

class CSlantpadApp : public CWinApp {
public:
    CSlantpadApp();
    ~CSlantpadApp() override;

    BOOL InitInstance() override;
    void OnAppAbout();

    DECLARE_MESSAGE_MAP()
};

extern CSlantpadApp theApp;
