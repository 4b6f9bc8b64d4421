#pragma once
// Hands work from any thread to the thread that owns an interpreter, through that thread's
// Tcl event loop: capture threads tell a window that something changed, and the window
// updates its widgets on its own thread.

#include <functional>
#include <memory>

namespace clickory::tk {

class Interpreter;

class Mailbox {
 public:
  using Post = std::function<void(std::function<void()> work)>;

  // Made on the thread that owns `tk`; the work posted runs on that thread.
  explicit Mailbox(Interpreter& tk);
  // On the owner thread. Work posted or still queued from now on is dropped.
  ~Mailbox();
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;

  // A poster that may outlive the mailbox; callable from any thread, never blocks. The
  // work runs on a full pass of the owner's event loop (not inside `update idletasks`).
  Post poster() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace clickory::tk
