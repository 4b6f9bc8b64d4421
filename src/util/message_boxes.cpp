#include "util/message_boxes.h"

#include <mutex>

#if defined(CLICKORY_HAVE_TK_MESSAGE_BOX)
#include "tk/message_box.h"
#endif

namespace clickory::util {
namespace {

std::mutex& box_handler_mutex() {
  static std::mutex m;
  return m;
}

MessageBoxHandler& box_handler() {
  static MessageBoxHandler handler;
  return handler;
}

void tk_box(BoxKind kind, const std::string& title, const std::string& text) {
#if defined(CLICKORY_HAVE_TK_MESSAGE_BOX)
  tk::message_box(kind == BoxKind::info ? tk::BoxKind::info : tk::BoxKind::error, title, text);
#else
  // Built without the Tk layer: there is no window to show the box in.
  (void)kind, (void)title, (void)text;
#endif
}

}  // namespace

void show_message_box(BoxKind kind, const std::string& title, const std::string& text) {
  MessageBoxHandler handler;
  {
    std::lock_guard lock(box_handler_mutex());
    handler = box_handler();
  }
  if (handler)
    handler(kind, title, text);
  else
    tk_box(kind, title, text);
}

void set_message_box_handler(MessageBoxHandler handler) {
  std::lock_guard lock(box_handler_mutex());
  box_handler() = std::move(handler);
}

}  // namespace clickory::util
