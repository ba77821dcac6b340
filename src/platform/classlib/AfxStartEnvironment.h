// What the toolkit needs from the process before it starts: file
// descriptors, a sane display scale and a display. Each check that fails says
// so in one sentence on standard error; those that return an exit code
// return -1 when the program may go on.
#pragma once

#include <memory>

class QApplication;

// Raises the soft limit of open files to the hard one when it is too low for
// the toolkit; 1 when even that is too few.
int AfxCheckFileDescriptors(const char* argv0);

// Drops display scale factors out of a sane range from the environment, with
// a warning, so that the toolkit starts at scale 1.
void AfxCheckDisplayScale(const char* argv0);

// Without a display, printing runs on the toolkit's off-screen platform; any
// other start ends with 1.
int AfxCheckDisplay(const char* argv0, bool printing);

// True once AfxCheckDisplay chose the off-screen platform: no one sees a
// window, so messages go to standard error instead of a box.
bool AfxNoDisplay();

// The toolkit's application object for argv[0] alone: the command line's
// words are the program's, never the toolkit's options. A platform that
// cannot start (a display that does not answer) ends the process with 1
// and one sentence instead of an abort.
std::unique_ptr<QApplication> AfxStartToolkit(int& argc, char** argv);

// The lowest soft limit of open files the program starts with.
constexpr long kAfxMinimumFileDescriptors = 64;
