#include "tk/mailbox.h"

#include <tcl.h>

#include <iostream>
#include <mutex>

#include "tk/interpreter.h"

namespace clickory::tk {

struct Mailbox::State {
  std::mutex mutex;
  Tcl_ThreadId owner = nullptr;
  bool open = true;
};

namespace {

struct Delivery {
  std::shared_ptr<Mailbox::State> state;
  std::function<void()> work;
};

struct DeliveryEvent {
  Tcl_Event header;    // must come first: Tcl treats the event as a Tcl_Event
  Delivery* delivery;  // owned by the event; Tcl frees the event itself with ckfree
};

int deliver(Tcl_Event* ev, int flags) {
  // As for the background Tk thread's jobs: Tk's own waits serve window events alone.
  constexpr int kFullPass = TCL_WINDOW_EVENTS | TCL_FILE_EVENTS;
  if ((flags & kFullPass) != kFullPass) return 0;
  std::unique_ptr<Delivery> delivery(reinterpret_cast<DeliveryEvent*>(ev)->delivery);
  {
    std::lock_guard lock(delivery->state->mutex);
    if (!delivery->state->open) return 1;
  }
  try {
    delivery->work();
  } catch (const std::exception& e) {
    std::cerr << "Exception in posted Tk work: " << e.what() << std::endl;
  }
  return 1;
}

void post_to(const std::shared_ptr<Mailbox::State>& state, std::function<void()> work) {
  std::lock_guard lock(state->mutex);
  if (!state->open) return;
  auto* ev = static_cast<DeliveryEvent*>(static_cast<void*>(Tcl_Alloc(sizeof(DeliveryEvent))));
  ev->header.proc = &deliver;
  ev->header.nextPtr = nullptr;
  ev->delivery = new Delivery{state, std::move(work)};
  Tcl_ThreadQueueEvent(state->owner, &ev->header, TCL_QUEUE_TAIL);
  Tcl_ThreadAlert(state->owner);
}

}  // namespace

Mailbox::Mailbox(Interpreter& tk) : state_(std::make_shared<State>()) {
  (void)tk.raw();  // raises unless called on the interpreter's own thread
  state_->owner = Tcl_GetCurrentThread();
}

Mailbox::~Mailbox() {
  std::lock_guard lock(state_->mutex);
  state_->open = false;
}

Mailbox::Post Mailbox::poster() const {
  return [state = state_](std::function<void()> work) { post_to(state, std::move(work)); };
}

}  // namespace clickory::tk
