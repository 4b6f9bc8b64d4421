#include "cli/cli_main.h"

#include <iostream>

#include "cli/command_line.h"
#include "cli/export_commands.h"
#include "cli/inputs.h"
#include "cli/record_commands.h"
#include "cli/redact_command.h"
#include "cli/stop_requests.h"
#include "common/cancellation.h"

namespace clickory::cli {
namespace {

template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};

int run(const Command& command, StopRequests& stops) {
  return std::visit(Overloaded{
                        [](const SummaryOptions& o) { return run_summary(o); },
                        [](const ReportOptions& o) { return run_report(o); },
                        [](const AnimationOptions& o) { return run_animation(o); },
                        [](const AnalysisOptions& o) { return run_analysis(o); },
                        [&](const RecordWebOptions& o) { return run_record_web(o, stops); },
                        [&](const RecordDesktopOptions& o) { return run_record_desktop(o, stops); },
                        [](const RedactOptions& o) { return run_redact(o); },
                    },
                    command);
}

int cancelled(StopRequests& stops) {
  std::cerr << "clickory: stopped; nothing was saved" << std::endl;
  return stops.exit_status();
}

int failed(StopRequests& stops, const std::string& reason) {
  // A stop request also ends a model request under way, which then fails.
  if (stops.received()) return cancelled(stops);
  std::cerr << "clickory: error: " << reason << std::endl;
  return EXIT_FAILED;
}

}  // namespace

int run_command_line(int argc, char** argv) {
  StopRequests& stops = stop_requests();
  stops.install();
  Parsed parsed = parse_command_line(argc, argv, std::cout, std::cerr);
  if (!parsed.command) return parsed.exit_status;
  try {
    return run(*parsed.command, stops);
  } catch (const WorkCancelled&) {
    return cancelled(stops);
  } catch (const std::exception& e) {
    return failed(stops, e.what());
  }
}

}  // namespace clickory::cli
