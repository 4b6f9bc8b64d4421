#pragma once
// The command line of clickory: runs one subcommand without any window.

namespace clickory::cli {

// Parses and runs the subcommand; returns the exit status (0 done, 1 failed, 2 usage
// error, 130 or 143 when a stop request cut an export short).
int run_command_line(int argc, char** argv);

}  // namespace clickory::cli
