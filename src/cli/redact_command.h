#pragma once
// `clickory redact`: the sensitive text in a folder of shots, listed as JSON lines or covered
// in copies written to another folder. The shots themselves are never changed.

#include "cli/command_line.h"

namespace clickory::cli {

// Raises CommandFailure for the user's mistakes, FinderError when OCR cannot start, and
// WorkCancelled when stopped (having removed what it wrote).
int run_redact(const RedactOptions& options);

}  // namespace clickory::cli
