#pragma once
// How the file system compares file names.

namespace clickory::platform {

// Whether names that differ only in letter case name the same file (Windows: yes).
bool file_names_ignore_case();

}  // namespace clickory::platform
