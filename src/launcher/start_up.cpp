#include "launcher/start_up.h"

#include "common/console.h"
#include "launcher/banner.h"
#include "launcher/launch_failure.h"
#include "launcher/modern_front_end.h"
#include "launcher/ui_config.h"

namespace clickory::launcher {
namespace {

int run_classic(const FrontEnds& front_ends) {
  front_ends.start_classic();
  return 0;
}

int fall_back(const FrontEnds& front_ends, const LaunchFailure& failure) {
  print_trace(failure);
  console::line("");
  console::line("[LAUNCHER] Falling back to the classic UI (Tk)...");
  return run_classic(front_ends);
}

int run_modern(const FrontEnds& front_ends, int argc, char** argv) {
  console::line("[LAUNCHER] Launching the modern UI (Qt)...");
  try {
    run_modern_front_end(front_ends.modern_library, argc, argv);
    return 0;
  } catch (const ModernLoadError& e) {
    console::line(std::string("[ERROR] Could not load the modern UI (Qt): ") + e.what());
    return fall_back(front_ends, e);
  } catch (const ModernStartError& e) {
    console::line(std::string("Error launching Qt UI: ") + e.what());
    return fall_back(front_ends, e);
  }
}

}  // namespace

int run_start_up(const FrontEnds& front_ends, int argc, char** argv) {
  std::string name = load_ui_config();
  print_banner(name);
  if (is_modern_ui(name)) return run_modern(front_ends, argc, argv);
  console::line("[LAUNCHER] Launching the classic UI (Tk)...");
  return run_classic(front_ends);
}

}  // namespace clickory::launcher
