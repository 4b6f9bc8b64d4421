#pragma once
// A private session bus for desktop tests, so that programs started by the test register
// with an accessibility bus of their own (started on demand by at-spi-bus-launcher through
// D-Bus activation) and never with the user's. DBUS_SESSION_BUS_ADDRESS points at it while
// it runs; every process it starts dies with the test program.
//
// Use after the XvfbSession environment (the accessibility bus announces itself on the
// private X server's root window):
//   static auto* const bus = ::testing::AddGlobalTestEnvironment(new AccessibilityBus());

#include <gtest/gtest.h>

#include <sys/types.h>

#include <memory>

#include "support/temp_dir.h"

namespace clickory::testing {

class AccessibilityBus : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  pid_t daemon_ = -1;
  std::unique_ptr<TempDir> dir_;
};

}  // namespace clickory::testing
