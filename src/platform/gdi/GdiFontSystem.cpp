#include "GdiFontSystem.h"

#ifdef SLANTPAD_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include <mutex>
#include <system_error>
#include <thread>

void GdiStartFontSystem()
{
#ifdef SLANTPAD_HAVE_FONTCONFIG
    static std::once_flag once;
    std::call_once(once, [] {
        try {
            // Loading the configuration is safe beside other threads: whoever
            // needs it first and finds it not yet there loads it too.
            std::thread([] { FcInit(); }).detach();
        } catch (const std::system_error&) {
            // No thread to spare: the font database loads it when first asked.
        }
    });
#endif
}
