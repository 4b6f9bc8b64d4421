# End-to-end capture on a private X desktop: real windows, real input, PNGs read back by PIL.
add_executable(desktop_exit_helper desktop_exit_helper.cpp)
target_link_libraries(desktop_exit_helper PRIVATE clickory::tracker clickory_test_support)
clickory_add_test_helper(NAME clickory_desktop_capture_support SOURCES desktop_capture_support.cpp)
clickory_add_test(NAME tracker_desktop_test LABEL desktop
  SOURCES desktop_capture_test.cpp
  LIBS clickory_desktop_capture_support clickory::tracker)
add_dependencies(tracker_desktop_test desktop_exit_helper)
target_compile_definitions(tracker_desktop_test PRIVATE
  CLICKORY_EXIT_HELPER="$<TARGET_FILE:desktop_exit_helper>")
