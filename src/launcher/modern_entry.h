#pragma once
// The contract between the program and the modern (Qt) front end, which ships as a shared
// library loaded at run time (libclickory_modern.so beside the program, clickory_modern.dll
// on Windows). Keeping Qt out of the program means a machine without Qt still starts the
// classic front end. Only plain C data crosses the boundary, so no C++ exception or
// standard-library type has to travel between the two binaries.

#ifdef __cplusplus
#include <cstddef>
extern "C" {
#else
#include <stddef.h>
#endif

// Filled by the library when the front end cannot start (the application object or the main
// window cannot be made). Both texts are UTF-8 and NUL-terminated; cut to fit if need be.
struct ClickoryModernStartFailure {
  char message[1024];  // the failure's text
  char trace[8192];    // where it was raised, one frame per line, innermost last
};

// The library exports this function under the name CLICKORY_MODERN_ENTRY ("main" of main_qt):
// it prints its start line, runs start_qt_gui with the program's argc/argv and returns 0 once
// the event loop has ended, whatever code the loop ended with. When starting fails it fills
// *failure and returns CLICKORY_MODERN_START_FAILED; nothing may propagate out of it.
typedef int (*ClickoryModernMain)(int argc, char** argv,
                                  struct ClickoryModernStartFailure* failure);

// The library exports this function under the name CLICKORY_MODERN_CHECK. The program calls
// it before the entry: it returns 0 when the front end can start here (a display is reachable
// and Qt's platform plugin for it loads), otherwise fills failure->message with the reason
// and returns CLICKORY_MODERN_START_FAILED. Qt ends the whole process when it cannot make its
// application object, so this is the last point at which the classic front end can still
// take over.
typedef int (*ClickoryModernCheck)(struct ClickoryModernStartFailure* failure);

#define CLICKORY_MODERN_ENTRY "clickory_modern_main"
#define CLICKORY_MODERN_CHECK "clickory_modern_check"
#define CLICKORY_MODERN_LIBRARY_BASE "clickory_modern"
#define CLICKORY_MODERN_START_FAILED (-1)

#ifdef __cplusplus
}
#endif
