// Which input method stands behind Qt's input context, and notice when it
// leaves the session bus (its daemon crashed or quit): the platform input
// context then keeps the last pre-edit without ever ending it.
#pragma once

#include <functional>

namespace UserInputMethodWatch {

enum class Kind { Other, IBus, Fcitx };

// The input context Qt loaded for this process; Other when it is neither
// IBus's nor fcitx's (or none at all).
Kind inputContext();

// Starts watching, once per process; `gone` runs on the user-interface
// thread each time the input method's bus name loses its owner. Does nothing
// where the input method is not one on the session bus.
void watch(std::function<void()> gone);

} // namespace UserInputMethodWatch
