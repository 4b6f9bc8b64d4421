# The MP4 encoder module's suite, wherever the module is built (OpenH264 and FFmpeg's muxer
# on Linux and Windows). The module is copied beside the suite, where the export looks for it first.
if(TARGET clickory_mp4)
  clickory_add_test(NAME mp4_codec_test LABEL unit WINDOWS
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mp4_codec_test.cpp)
  # Copied at every build, so that a rebuilt module never leaves a stale one beside the suite.
  add_custom_target(mp4_codec_test_module
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:clickory_mp4>
      $<TARGET_FILE_DIR:mp4_codec_test>
    DEPENDS clickory_mp4)
  add_dependencies(mp4_codec_test mp4_codec_test_module)
endif()
if(TARGET clickory_mp4_picture)
  find_package(PNG REQUIRED)
  clickory_add_test(NAME mp4_picture_test LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mp4_picture_test.cpp LIBS clickory_mp4_picture PNG::PNG)
endif()
if(NOT WIN32)
  # The Windows module, cross-built and run under Wine, its videos read by ffprobe here.
  # Needs -DCLICKORY_WINDOWS_PREFIX=<prefix of scripts/windows-deps.sh>, or the same in the
  # environment; skipped without it.
  add_test(NAME mp4_module_windows
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/mp4-module-check.sh ${CMAKE_CURRENT_BINARY_DIR}/build-win32-mp4)
  set_tests_properties(mp4_module_windows PROPERTIES LABELS desktop TIMEOUT 1800
    SKIP_RETURN_CODE 77)
  if(CLICKORY_WINDOWS_PREFIX)
    set_tests_properties(mp4_module_windows PROPERTIES
      ENVIRONMENT "CLICKORY_WINDOWS_PREFIX=${CLICKORY_WINDOWS_PREFIX}")
  endif()
endif()
if(NOT WIN32 AND TARGET clickory AND CLICKORY_MP4_ENABLED)
  # The program's MP4s played by headless Chromium and read by ffprobe. Where the encoder is
  # a module loaded on first use, the check also makes it unloadable and reads the failure.
  set(encoder_module_arg)
  if(TARGET clickory_mp4)
    set(encoder_module_arg --encoder-loaded-on-use)
  endif()
  add_test(NAME mp4_browser_check
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/mp4_browser_check.py
      --program $<TARGET_FILE:clickory> ${encoder_module_arg})
  set_tests_properties(mp4_browser_check PROPERTIES LABELS unit TIMEOUT 600)
endif()
