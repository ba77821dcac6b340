// A key's way through the platform, timed. With the logging category
// slantpad.keypath on (QT_LOGGING_RULES="slantpad.keypath.debug=true"), each
// stage of the latest key prints the microseconds since the toolkit handed
// it over: queued, taken off the queue, translated into characters, drawn
// into a surface, put on the X server, copied by the toolkit's paint.
#pragma once

#include "windef.h"

namespace UserKeyTrace {

// A key press arrived from the toolkit; `xTime` is the window system's time
// stamp in milliseconds (0 when unknown).
void begin(UINT message, UINT vk, unsigned long xTime);
// A stage of the latest key; does nothing unless tracing is on and a key is
// under way. `once` stages print only their first time per key.
void stage(const char* what, bool once = false);
// The last stage: the key's pixels are in the toolkit's backing store.
void end(const char* what);
// Whether the category is on, for callers that would work to describe a stage.
bool enabled();

} // namespace UserKeyTrace
