// The system's font configuration, loaded ahead of the first text.
#pragma once

// Starts loading the font configuration (every configuration file and font
// cache, ~7 ms) on a helper thread, so that it overlaps the rest of start-up
// instead of holding up the first text the program measures. Later calls do
// nothing.
void GdiStartFontSystem();
