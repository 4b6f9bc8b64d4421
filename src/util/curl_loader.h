#pragma once
// libcurl is loaded when the model server is first asked, not with the program.

namespace clickory::util {

// Loads libcurl once per process; raises platform::LibraryLoadError when it cannot.
void load_curl_library();

}  // namespace clickory::util
