# The MP4 encoder module's suite, wherever the module is built (OpenCV on Linux, FFmpeg on
# Windows). The module is copied beside the suite, where the export looks for it first.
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
