# The Debian package: `cpack -G DEB` (or plain `cpack`) in a build folder makes
# clickory_<version>_<arch>.deb from the install rules, installed under /usr.
#
# dpkg-shlibdeps works out the libraries that the program and its run-time modules
# (libclickory_modern.so, libclickory_mp4.so) are linked with. The libraries the program opens
# itself on first use are not in any ELF header, so they are declared here from the packages
# that hold them on the build machine: libvips and libcurl as Depends (exports and the model
# server need them), and the English OCR model (finding sensitive text), libatspi as
# Recommends (captions only).

# clickory_owning_packages(OUT property): the Debian packages that hold the files listed in
# the global property, as a ", "-separated list; a file no package holds is left out with a
# warning.
function(clickory_owning_packages out property)
  get_property(_files GLOBAL PROPERTY ${property})
  set(_packages)
  foreach(_file ${_files})
    get_filename_component(_real ${_file} REALPATH)
    set(_owner)
    foreach(_candidate ${_file} ${_real})
      execute_process(COMMAND dpkg-query -S ${_candidate}
        OUTPUT_VARIABLE _answer ERROR_QUIET RESULT_VARIABLE _status)
      if(_status EQUAL 0)
        # "libvips42:amd64: /usr/lib/x86_64-linux-gnu/libvips.so.42"
        string(REGEX REPLACE "^([^:,]+).*" "\\1" _owner "${_answer}")
        break()
      endif()
    endforeach()
    if(_owner)
      list(APPEND _packages ${_owner})
    else()
      message(WARNING "Packaging: no Debian package holds ${_file}; the package will not name it")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _packages)
  list(JOIN _packages ", " _joined)
  set(${out} "${_joined}" PARENT_SCOPE)
endfunction()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME clickory)
set(CPACK_PACKAGE_VENDOR "Clickory developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "records the steps of a user as screenshots and reports")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installed programs carry no debug information.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Clickory developers")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary above is the first line of the package's description; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Clickory follows one window and takes a screenshot of it after every mouse
press, or watches the browser windows of automated web tests. Its exports
turn a folder of shots into a Word report, a session summary, an animated GIF
or an MP4 video, from its window or from the command line.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
clickory_owning_packages(CPACK_DEBIAN_PACKAGE_DEPENDS CLICKORY_RUNTIME_LIBRARIES)
clickory_owning_packages(CPACK_DEBIAN_PACKAGE_RECOMMENDS CLICKORY_OPTIONAL_RUNTIME_LIBRARIES)

include(CPack)
