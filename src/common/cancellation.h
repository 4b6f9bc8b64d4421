#pragma once
// Cancelling long work from outside (Ctrl+C on the command line): the work checks at its
// steps and unwinds, so that its temporary files are removed and no final file appears.

namespace clickory {

// Raised where cancelled work notices it. Deliberately no std::exception: the handlers that
// turn one item's failure into an error line in the output must let it pass.
struct WorkCancelled {};

// Asks the running work to stop at its next check; callable from any thread.
void request_cancellation();
bool cancellation_requested();
// Raises WorkCancelled once cancellation was requested.
void throw_if_cancelled();
// Forgets a request (tests run several pieces of work in one process).
void clear_cancellation();

}  // namespace clickory
