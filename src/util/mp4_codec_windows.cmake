# The MP4 encoder module of the Windows build, clickory_mp4.dll: OpenH264, FFmpeg's MP4
# muxer, MOV demuxer and swscale linked in statically, screenshots read through WIC, so the
# DLL needs nothing beyond Windows' own DLLs. Both come from the prefix that
# scripts/windows-deps.sh builds:  -DCLICKORY_WINDOWS_PREFIX=<prefix>
# Defines the target clickory_mp4 when they are found there.
if(TARGET clickory_mp4)
  return()
endif()
set(CLICKORY_WINDOWS_PREFIX "" CACHE PATH "prefix of the cross-built Windows libraries")

# Another prefix (the deps script keys its cache by its own content) is searched anew.
if(NOT "${CLICKORY_WINDOWS_PREFIX}" STREQUAL "${CLICKORY_FFMPEG_SEARCHED_IN}")
  unset(CLICKORY_FFMPEG_INCLUDE_DIR CACHE)
  foreach(component avformat avcodec swscale avutil openh264)
    unset(CLICKORY_FFMPEG_${component}_LIBRARY CACHE)
  endforeach()
  unset(CLICKORY_OPENH264_INCLUDE_DIR CACHE)
endif()
set(CLICKORY_FFMPEG_SEARCHED_IN "${CLICKORY_WINDOWS_PREFIX}" CACHE INTERNAL "")
# The prefix lies outside the toolchain's root, which find_* would otherwise prepend.
find_path(CLICKORY_FFMPEG_INCLUDE_DIR libavformat/avformat.h
  PATHS ${CLICKORY_WINDOWS_PREFIX}/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_path(CLICKORY_OPENH264_INCLUDE_DIR wels/codec_api.h
  PATHS ${CLICKORY_WINDOWS_PREFIX}/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
set(ffmpeg_libs)
foreach(component avformat avcodec swscale avutil openh264)
  find_library(CLICKORY_FFMPEG_${component}_LIBRARY NAMES lib${component}.a
    PATHS ${CLICKORY_WINDOWS_PREFIX}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  list(APPEND ffmpeg_libs ${CLICKORY_FFMPEG_${component}_LIBRARY})
endforeach()
if(NOT CLICKORY_FFMPEG_INCLUDE_DIR OR NOT CLICKORY_OPENH264_INCLUDE_DIR OR ffmpeg_libs MATCHES "NOTFOUND")
  message(STATUS "FFmpeg or OpenH264 not found in CLICKORY_WINDOWS_PREFIX: no MP4 encoder module")
  return()
endif()

add_library(clickory_mp4 MODULE
  ${CMAKE_CURRENT_LIST_DIR}/mp4_codec_h264.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mp4_h264_openh264.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mp4_picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mp4_picture_wic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/win32/win32_text.cpp)
target_include_directories(clickory_mp4 PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_include_directories(clickory_mp4 SYSTEM PRIVATE ${CLICKORY_FFMPEG_INCLUDE_DIR}
  ${CLICKORY_OPENH264_INCLUDE_DIR})
target_compile_definitions(clickory_mp4 PRIVATE
  UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
# bcrypt: libavutil's random seed; ole32 and windowscodecs: WIC. The C and C++ runtimes are
# linked in, or the DLL would need libstdc++ and winpthread DLLs beside it.
target_link_libraries(clickory_mp4 PRIVATE ${ffmpeg_libs} bcrypt ole32 windowscodecs uuid
  -static -static-libgcc -static-libstdc++)
# MinGW names modules libX.dll; the export looks for clickory_mp4.dll.
set_target_properties(clickory_mp4 PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
