# clickory_lazy_library(TARGET target SCOPE PUBLIC|PRIVATE PKG prefix NAME libname DEFINE macro)
# Where jumps of platform/lazy_library.h work (x86-64 ELF), `target` gets only the headers of
# the pkg-config package found under `prefix` and the compile definition
# `macro`="lib<name>.so.<N>", and loads the library on first use; elsewhere it links the
# library as usual. A library loaded on first use is recorded in the global property
# CLICKORY_RUNTIME_LIBRARIES (its path), as nothing in the program's ELF headers names it.
function(clickory_lazy_library)
  cmake_parse_arguments(L "" "TARGET;SCOPE;PKG;NAME;DEFINE" "" ${ARGN})
  file(GLOB _sonames ${${L_PKG}_LIBDIR}/lib${L_NAME}.so.[0-9]*)
  list(SORT _sonames)  # lib<name>.so.N sorts before lib<name>.so.N.x.y
  list(LENGTH _sonames _count)
  if(CLICKORY_LAZY_LIBRARIES AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND NOT WIN32
     AND _count GREATER 0)
    list(GET _sonames 0 _soname)
    get_filename_component(_soname ${_soname} NAME)
    target_include_directories(${L_TARGET} SYSTEM ${L_SCOPE} ${${L_PKG}_INCLUDE_DIRS})
    target_compile_options(${L_TARGET} ${L_SCOPE} ${${L_PKG}_CFLAGS_OTHER})
    target_compile_definitions(${L_TARGET} PRIVATE ${L_DEFINE}="${_soname}")
    set_property(GLOBAL APPEND PROPERTY CLICKORY_RUNTIME_LIBRARIES ${${L_PKG}_LIBDIR}/${_soname})
  else()
    target_link_libraries(${L_TARGET} ${L_SCOPE} PkgConfig::${L_PKG})
  endif()
endfunction()
