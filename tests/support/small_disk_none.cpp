#include "support/small_disk.h"

namespace clickory::testing {

// No disk of its own where tmpfs cannot be mounted (Windows): available() is false and the
// cases that need one skip.
SmallDisk::SmallDisk(std::uint64_t) {}
SmallDisk::~SmallDisk() = default;
void SmallDisk::fill() {}
void SmallDisk::free_space() {}
void SmallDisk::set_read_only(bool) {}

}  // namespace clickory::testing
