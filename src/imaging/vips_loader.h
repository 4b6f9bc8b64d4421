#pragma once
// libvips is loaded on first use, not with the program: with its hundred-odd dependencies
// it would double the time until the first window shows. Every libvips (and GLib) function
// the program calls is a small jump through a table that is filled when the library loads.

namespace clickory::imaging {

// Loads libvips once per process (thread-safe) and fills the table; raises ImageError when
// it cannot be loaded. A libvips call made before this loads it first, and ends the process
// with a console line if that fails.
void load_vips_library();

}  // namespace clickory::imaging
