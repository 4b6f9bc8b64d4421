# The third-party libraries of the Windows program, cross-built by scripts/windows-deps.sh
# into one prefix: Tcl/Tk (DLLs shipped beside the program), libzip and libimagequant
# (static), OpenH264 and FFmpeg (static, inside the MP4 module), libpng (static, found by
# the picture codec in src/imaging), Tesseract and Leptonica (static, in the sensitive-text
# finder).
set(CLICKORY_WINDOWS_PREFIX "" CACHE PATH "prefix printed by scripts/windows-deps.sh")
if(NOT CLICKORY_WINDOWS_PREFIX OR NOT EXISTS "${CLICKORY_WINDOWS_PREFIX}/.complete")
  message(FATAL_ERROR "The Windows program needs -DCLICKORY_WINDOWS_PREFIX=<the prefix "
    "scripts/windows-deps.sh prints> (or -DCLICKORY_WITH_GUI=OFF for the platform layer alone)")
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH ${CLICKORY_WINDOWS_PREFIX})

# pkg-config must see the prefix's files only, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} ${CLICKORY_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Debian's mingw-w64 zlib, linked in statically like the rest.
set(ZLIB_USE_STATIC_LIBS ON)

# Tcl/Tk: FindTCL takes these as found.
function(clickory_prefix_library variable pattern)
  file(GLOB candidates ${CLICKORY_WINDOWS_PREFIX}/lib/${pattern})
  list(FILTER candidates EXCLUDE REGEX "stub")
  list(LENGTH candidates count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one ${pattern} in ${CLICKORY_WINDOWS_PREFIX}/lib, found: ${candidates}")
  endif()
  set(${variable} ${candidates} CACHE FILEPATH "" FORCE)
endfunction()
clickory_prefix_library(TCL_LIBRARY "libtcl8*.a")
clickory_prefix_library(TK_LIBRARY "libtk8*.a")
set(TCL_INCLUDE_PATH ${CLICKORY_WINDOWS_PREFIX}/include CACHE PATH "" FORCE)
set(TK_INCLUDE_PATH ${CLICKORY_WINDOWS_PREFIX}/include CACHE PATH "" FORCE)
file(GLOB CLICKORY_WINDOWS_TCL_DLLS ${CLICKORY_WINDOWS_PREFIX}/bin/tcl8*.dll ${CLICKORY_WINDOWS_PREFIX}/bin/tk8*.dll)

# Tesseract's CMake package brings Leptonica's (and through it libpng and zlib) but names no
# folder of headers for its own target.
find_package(Tesseract 5.3 CONFIG REQUIRED)
set_property(TARGET Tesseract::libtesseract APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES
  ${Tesseract_INCLUDE_DIRS})
# The English model the finder reads, shipped in "tessdata" beside the program: Debian's
# (tesseract-ocr-eng), the same the Linux program reads.
set(CLICKORY_ENGLISH_MODEL /usr/share/tesseract-ocr/5/tessdata/eng.traineddata CACHE FILEPATH
  "English OCR model shipped with the Windows program")
if(NOT EXISTS "${CLICKORY_ENGLISH_MODEL}")
  message(FATAL_ERROR "The Windows program ships the English OCR model ${CLICKORY_ENGLISH_MODEL}: "
    "install tesseract-ocr-eng (scripts/install-deps.sh) or name another with -DCLICKORY_ENGLISH_MODEL")
endif()
# clickory_english_model(DIR): the model in DIR/tessdata with its MD5 beside it, in the form
# md5sum writes, which the finder compares the model with before loading it (as it compares
# Debian's with the package's record on Linux), so that a damaged copy is told as such.
function(clickory_english_model dir)
  configure_file(${CLICKORY_ENGLISH_MODEL} ${dir}/tessdata/eng.traineddata COPYONLY)
  file(MD5 ${CLICKORY_ENGLISH_MODEL} md5)
  file(CONFIGURE OUTPUT ${dir}/tessdata/eng.traineddata.md5 CONTENT "${md5}  eng.traineddata\n")
endfunction()

# Qt for the modern front end: a prefix of its own (its build takes longest and changes least),
# whose CMake packages run the host's moc and uic.
set(CLICKORY_WINDOWS_QT_PREFIX "" CACHE PATH "Qt prefix printed by scripts/windows-deps.sh")
if(CLICKORY_WINDOWS_QT_PREFIX AND EXISTS "${CLICKORY_WINDOWS_QT_PREFIX}/.complete")
  list(PREPEND CMAKE_FIND_ROOT_PATH ${CLICKORY_WINDOWS_QT_PREFIX})
  set(QT_HOST_PATH /usr CACHE PATH "")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
else()
  set(CLICKORY_WITH_QT OFF)
endif()
