#pragma once
// The accessible element under a point, from the AT-SPI 2 accessibility bus.

#include <chrono>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace clickory::platform::x11 {

// The element of process `pid` under the root point (x, y), in its top-level window titled
// `title` where it has several. libatspi is loaded on the first call and only ever used on
// one thread of its own; nothing when the library, the bus or the program gives no answer
// within `timeout`. `in_popup` says the point lies in an open menu of the program: then only
// a menu item holding the point is an answer, never what lies below the menu.
std::optional<AccessibleElement> accessible_element_of_process(ProcessId pid, const std::string& title,
                                                               int x, int y, bool in_popup,
                                                               std::chrono::milliseconds timeout);

// The address of the page that process `pid` shows in its top-level window titled `title`,
// from the browser's accessibility tree (the outermost showing web document); nothing where
// the browser exposes no tree or gives no answer within `timeout`.
std::optional<std::string> page_address_of_process(ProcessId pid, const std::string& title,
                                                   std::chrono::milliseconds timeout);

}  // namespace clickory::platform::x11
