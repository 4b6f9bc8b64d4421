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

# Captions from the accessibility bus: a Qt target, a GTK target (Python), xcalc and Chromium.
find_package(Qt6 QUIET COMPONENTS Widgets)
if(TARGET Qt6::Widgets AND TARGET clickory)
  add_executable(caption_target_qt caption_target_qt.cpp)
  target_link_libraries(caption_target_qt PRIVATE Qt6::Widgets)
  set_target_properties(caption_target_qt PROPERTIES AUTOMOC OFF)
  clickory_add_test(NAME caption_desktop_test LABEL desktop
    SOURCES caption_desktop_test.cpp desktop_capture_support.cpp ../support/accessibility_bus.cpp
      ../web/browser_process.cpp
    LIBS clickory::tracker clickory::desktop)
  add_dependencies(caption_desktop_test caption_target_qt clickory)
  # Not among the suites run under ThreadSanitizer: its Qt target, built with the same flags,
  # does not open its window within the test's time there. The captions' own threads are run
  # under it in tracker_unit_tests and caption_no_bus_test.
  set_tests_properties(caption_desktop_test PROPERTIES LABELS desktop)
  target_compile_definitions(caption_desktop_test PRIVATE
    CLICKORY_QT_TARGET="$<TARGET_FILE:caption_target_qt>"
    CLICKORY_GTK_TARGET="${CMAKE_CURRENT_SOURCE_DIR}/caption_target_gtk.py"
    CLICKORY_PROGRAM="$<TARGET_FILE:clickory>")
endif()
clickory_add_test(NAME caption_no_bus_test LABEL desktop
  SOURCES caption_no_bus_test.cpp desktop_capture_support.cpp
  LIBS clickory::tracker)
