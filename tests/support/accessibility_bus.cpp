#include "support/accessibility_bus.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>

#include "support/child_process.h"
#include "support/eventually.h"

namespace clickory::testing {

void AccessibilityBus::SetUp() {
  dir_ = std::make_unique<TempDir>();
  auto socket = dir_->path() / "bus";
  daemon_ = spawn({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket.string()}, 0);
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(socket); })) << "dbus-daemon did not start";
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
  unsetenv("AT_SPI_BUS_ADDRESS");
}

void AccessibilityBus::TearDown() {
  if (daemon_ <= 0) return;
  // The bus launcher and the accessibility bus run in the daemon's process group.
  kill(-daemon_, SIGKILL);
  waitpid(daemon_, nullptr, 0);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  daemon_ = -1;
}

}  // namespace clickory::testing
