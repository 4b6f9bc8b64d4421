#pragma once
// The wait cursor while long work runs on the window's thread (an export that first reads
// every picture for sensitive text), put back however the work ends.

#include <QGuiApplication>

namespace clickory::modern {

class BusyCursor {
 public:
  explicit BusyCursor(bool busy = true) : busy_(busy) {
    if (busy_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~BusyCursor() {
    if (busy_) QGuiApplication::restoreOverrideCursor();
  }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  bool busy_;
};

}  // namespace clickory::modern
