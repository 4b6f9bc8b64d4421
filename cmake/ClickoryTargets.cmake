# How Clickory's own targets are set up: the modules under src/ and the precompiled headers
# that every module, test and front end shares.

# -DCLICKORY_PRECOMPILED_HEADERS=OFF parses every header in every file again.
# On by default with GCC for native builds. Clang refuses a header precompiled under other
# definitions, which sharing one header between targets needs, and the cross build is small.
set(_pch_default OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_CROSSCOMPILING)
  set(_pch_default ON)
endif()
option(CLICKORY_PRECOMPILED_HEADERS "share precompiled standard, GoogleTest and Qt headers" ${_pch_default})

# -DCLICKORY_UNITY_BUILD=OFF compiles every source file on its own. On by default with GCC
# for native builds: the files of one target are compiled a few at a time as one unit, so
# that the headers and templates they share are parsed and generated once per batch. A
# batch stays small, so that a failing file is easy to find and a one-file change
# recompiles little. A file that cannot share a unit says so with SKIP_UNITY_BUILD_INCLUSION.
option(CLICKORY_UNITY_BUILD "compile the files of a target in small batches" ${_pch_default})
if(CLICKORY_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 10)
endif()

# -DCLICKORY_LINKER=<name> picks the linker (-fuse-ld=<name>); empty keeps the compiler's own.
# A small change relinks some forty programs, and LLVM's lld links them in a third of the
# time of the GNU linker, so native builds use it where it is installed. The cross build
# keeps the mingw-w64 linker.
set(_linker_default "")
if(NOT CMAKE_CROSSCOMPILING AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" CLICKORY_LLD_WORKS)
  if(CLICKORY_LLD_WORKS)
    set(_linker_default lld)
  endif()
endif()
set(CLICKORY_LINKER "${_linker_default}" CACHE STRING "linker for -fuse-ld=, empty for the default")
if(CLICKORY_LINKER)
  add_link_options(-fuse-ld=${CLICKORY_LINKER})
endif()

# ccache can only cache a file compiled with a precompiled header when it ignores the
# header's definitions and time macros (none of our files use __DATE__ or __TIME__).
if(CLICKORY_PRECOMPILED_HEADERS AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache"
   AND NOT CMAKE_CXX_COMPILER_LAUNCHER MATCHES "CCACHE_SLOPPINESS")
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros
    ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# The standard headers most of our files include. <iostream> stays out: it would put a
# static initialiser into every object.
set(CLICKORY_PCH_STD
  <algorithm> <array> <atomic> <chrono> <condition_variable> <cstddef> <cstdint> <cstdio>
  <cstdlib> <cstring> <exception> <filesystem> <fstream> <functional> <map> <memory> <mutex>
  <optional> <set> <sstream> <stdexcept> <string> <string_view> <system_error> <thread>
  <utility> <vector>)

# The Qt headers the modern front end and its tests include.
set(CLICKORY_PCH_QT
  <QApplication> <QBuffer> <QButtonGroup> <QByteArray> <QCheckBox> <QColor> <QColorDialog>
  <QCoreApplication> <QDialog> <QDialogButtonBox> <QDir> <QElapsedTimer> <QFileDialog>
  <QFileInfo> <QFont> <QFontMetrics> <QFrame> <QFuture> <QGroupBox> <QHBoxLayout> <QIcon>
  <QImage> <QImageReader> <QImageWriter> <QInputDialog> <QJsonArray> <QJsonObject> <QLabel>
  <QLibrary> <QLineEdit> <QMainWindow> <QMessageBox> <QMouseEvent> <QPainter> <QPen>
  <QPluginLoader> <QPoint> <QPointer> <QPolygon> <QProcess> <QPromise> <QPushButton>
  <QRadioButton> <QRect> <QRegularExpression> <QSaveFile> <QScreen> <QScrollArea> <QScrollBar>
  <QSize> <QSpinBox> <QString> <QStringList> <QStyle> <QStyleOptionButton> <QTextEdit>
  <QThreadPool> <QTimer> <QVBoxLayout> <QWidget>)

# One precompiled header per kind of target, built once by a small carrier target and reused
# by every target of that kind. GCC accepts a precompiled header only under the same
# code-generation flags, so libraries (-fPIC) and programs (-fPIE) each need their own.
#   lib      standard library; static libraries of test code
#   qt       standard library and Qt Widgets; the modern front end and its test helpers
#   test     standard library and GoogleTest; test programs
#   qt_test  standard library, GoogleTest and Qt Widgets; the Qt test programs (Qt Test
#            stays out: its definitions name each test's own folder)
function(_clickory_pch_carrier kind)
  set(carrier clickory_pch_${kind})
  if(TARGET ${carrier})
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
  set(content "// Only carries the ${kind} precompiled header.\n")
  set(headers ${CLICKORY_PCH_STD})
  set(libs Threads::Threads)
  if(kind MATCHES "test")
    find_package(GTest REQUIRED)
    list(APPEND headers <gtest/gtest.h>)
    list(APPEND libs GTest::gtest)
  endif()
  if(kind MATCHES "qt")
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    list(APPEND headers ${CLICKORY_PCH_QT})
    list(APPEND libs Qt6::Widgets)
  endif()
  if(kind MATCHES "test")
    string(APPEND content "int main() { return 0; }\n")
  endif()
  file(CONFIGURE OUTPUT ${source} CONTENT "${content}")
  if(kind MATCHES "test")
    add_executable(${carrier} ${source})
  else()
    add_library(${carrier} OBJECT ${source})
  endif()
  target_link_libraries(${carrier} PRIVATE ${libs})
  # A precompiled header only serves files compiled with the same definitions, and -pthread
  # (which libvips's flags bring to the targets that link it) defines _REENTRANT, so all get
  # it. It changes no code with glibc.
  target_compile_options(${carrier} PRIVATE -pthread)
  target_precompile_headers(${carrier} PRIVATE ${headers})
endfunction()

# clickory_precompiled_headers(TARGET KIND): TARGET reuses the precompiled header of KIND.
function(clickory_precompiled_headers target kind)
  if(NOT CLICKORY_PRECOMPILED_HEADERS)
    return()
  endif()
  _clickory_pch_carrier(${kind})
  target_precompile_headers(${target} REUSE_FROM clickory_pch_${kind})
  target_compile_options(${target} PRIVATE -pthread)
endfunction()

# clickory_module(NAME source...): the static library clickory_NAME (alias clickory::NAME) of
# one folder under src/, whose headers are included as "folder/header.h".
# The modules get no precompiled standard headers: their files are small, so it saved little,
# and GCC then inlined differently in places (warning about its own std::string code).
function(clickory_module name)
  add_library(clickory_${name} STATIC ${ARGN})
  add_library(clickory::${name} ALIAS clickory_${name})
  target_include_directories(clickory_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_libraries(clickory_${name} PUBLIC Threads::Threads)
endfunction()
