// The entry points of the modern front end's library, as the program looks them up.

#include <cstdio>
#include <exception>
#include <string>

#include "common/console.h"
#include "launcher/modern_entry.h"
#include "modern/gui/qt_launcher.h"
#include "modern/gui/qt_platform_check.h"
#include "platform/display_session.h"

#if defined(_WIN32)
#define CLICKORY_MODERN_EXPORT extern "C" __declspec(dllexport)
#else
#define CLICKORY_MODERN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

void fill(char* field, std::size_t size, const std::string& text) {
  std::snprintf(field, size, "%s", text.c_str());
}

int failed(ClickoryModernStartFailure* failure, const std::string& message,
           const std::string& trace) {
  fill(failure->message, sizeof failure->message, message);
  fill(failure->trace, sizeof failure->trace, trace);
  return CLICKORY_MODERN_START_FAILED;
}

}  // namespace

CLICKORY_MODERN_EXPORT int clickory_modern_check(ClickoryModernStartFailure* failure) {
  try {
    clickory::platform::prepare_display_for_threads();
    if (auto why = clickory::modern::qt_platform_unusable_reason())
      return failed(failure, *why, "qt_platform_unusable_reason\n");
    return 0;
  } catch (const std::exception& e) {
    return failed(failure, e.what(), "qt_platform_unusable_reason\n");
  } catch (...) {
    return failed(failure, "unknown failure", "qt_platform_unusable_reason\n");
  }
}

CLICKORY_MODERN_EXPORT int clickory_modern_main(int argc, char** argv,
                                                ClickoryModernStartFailure* failure) {
  clickory::console::line("[LAUNCHER] Starting Clickory with the modern UI (Qt)...");
  try {
    clickory::modern::start_qt_gui(argc, argv);
    return 0;
  } catch (const std::exception& e) {
    return failed(failure, e.what(), "start_qt_gui\n");
  } catch (...) {
    return failed(failure, "unknown failure", "start_qt_gui\n");
  }
}
