#pragma once
// The export subcommands: the exports of the windows run on a folder, with their boxes as
// console lines and their progress on the console. Each returns the exit status; failures
// for the user are raised as CommandFailure, a cancellation as WorkCancelled.

#include "cli/command_line.h"

namespace clickory::cli {

int run_summary(const SummaryOptions& options);
int run_report(const ReportOptions& options);
int run_animation(const AnimationOptions& options);
int run_analysis(const AnalysisOptions& options);

}  // namespace clickory::cli
