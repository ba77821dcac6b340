// The program's entry into the class library: runs the application and
// returns its exit code.
#pragma once

int AfxWinMain(int argc, char** argv);
