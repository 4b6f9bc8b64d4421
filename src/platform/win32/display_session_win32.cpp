#include "platform/display_session.h"

namespace clickory::platform {

// The Windows window system is thread-safe and always there for a desktop process.
void prepare_display_for_threads() {}

std::optional<std::string> display_unreachable_reason() { return std::nullopt; }

}  // namespace clickory::platform
