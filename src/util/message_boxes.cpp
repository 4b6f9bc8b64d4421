#include "util/message_boxes.h"

#include <mutex>
#include <string_view>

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
  tk::message_box(kind == BoxKind::info ? tk::BoxKind::info : tk::BoxKind::error, title,
                  wrap_for_box(text));
#else
  // Built without the Tk layer: there is no window to show the box in.
  (void)kind, (void)title, (void)text;
#endif
}

// Characters, not bytes: a UTF-8 continuation byte starts none.
size_t characters(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Where to end the first piece of `line`: after the last separator or at the last blank
// that keeps the piece within `width` characters; at `width` when there is none.
size_t break_point(std::string_view line, size_t width) {
  size_t best = 0, chars = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
    if (++chars > width) break;
    if (line[i] == '/' || line[i] == '\\') best = i + 1;
    if (line[i] == ' ') best = i;
  }
  if (best > 0) return best;
  size_t at = 0;
  for (chars = 0; at < line.size(); ++at) {
    if ((static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) continue;
    if (chars++ == width) break;
  }
  return at;
}

std::string wrap_line(std::string_view line, size_t width) {
  std::string out;
  while (characters(line) > width) {
    size_t at = break_point(line, width);
    out.append(line.substr(0, at));
    out += '\n';
    line.remove_prefix(at);
    if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  }
  out.append(line);
  return out;
}

}  // namespace

std::string wrap_for_box(const std::string& text, size_t width) {
  std::string out;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    out += wrap_line(
        std::string_view(text).substr(start, end == std::string::npos ? end : end - start), width);
    if (end == std::string::npos) return out;
    out += '\n';
    start = end + 1;
  }
}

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
