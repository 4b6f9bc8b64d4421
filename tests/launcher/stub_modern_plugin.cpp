// Stand-ins for the modern front end's library, built once per behaviour, so the start-up's
// handling of each outcome can be checked without Qt.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/modern_entry.h"

extern "C" __attribute__((visibility("default"))) int clickory_modern_check(
    ClickoryModernStartFailure* failure) {
#if defined(STUB_CHECK_FAILS)
  std::snprintf(failure->message, sizeof failure->message, "%s", "no usable display");
  return CLICKORY_MODERN_START_FAILED;
#else
  (void)failure;
  return 0;
#endif
}

extern "C" __attribute__((visibility("default"))) int clickory_modern_main(
    int, char**, ClickoryModernStartFailure* failure) {
#if defined(STUB_START_FAILS)
  std::snprintf(failure->message, sizeof failure->message, "%s",
                "could not create the main window");
  std::snprintf(failure->trace, sizeof failure->trace, "%s",
                "start_qt_gui\nQtMainWindow::QtMainWindow\n");
  return CLICKORY_MODERN_START_FAILED;
#else
  (void)failure;
  std::FILE* marker = std::fopen(std::getenv("STUB_MARKER"), "w");
  if (marker) std::fclose(marker);
  return 0;
#endif
}
