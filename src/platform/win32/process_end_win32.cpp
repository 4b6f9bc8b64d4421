#include "platform/process_end.h"

#include <windows.h>

namespace clickory::platform {

void end_process_now(int code) {
  // Not ExitProcess: that runs every module's detach code first, and a module waiting there
  // (for a thread of a request left behind, say) would hold the exit up or, under Wine, see
  // the process killed with its exit code lost.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  ExitProcess(static_cast<UINT>(code));
}

}  // namespace clickory::platform
