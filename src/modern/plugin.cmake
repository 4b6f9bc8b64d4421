# The plugin: libclickory_modern.so (clickory_modern.dll), which exports only the entry points
# of launcher/modern_entry.h. It is built beside the program, so a run from the build tree
# finds it where an installed program does.
add_library(clickory_modern MODULE ${CMAKE_CURRENT_SOURCE_DIR}/main_qt.cpp)
target_link_libraries(clickory_modern PRIVATE clickory::modern_ui)
clickory_precompiled_headers(clickory_modern qt)
set_target_properties(clickory_modern PROPERTIES
  PREFIX "${CMAKE_SHARED_LIBRARY_PREFIX}"
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
if(WIN32)
  # Windows libraries carry no "lib" prefix: the program looks for clickory_modern.dll.
  set_target_properties(clickory_modern PROPERTIES PREFIX "")
else()
  # The static libraries inside were built with default visibility: keep their symbols
  # out of the plugin's exports.
  target_link_options(clickory_modern PRIVATE "LINKER:--exclude-libs,ALL")
endif()
if(TARGET clickory)
  get_target_property(_program_dir clickory RUNTIME_OUTPUT_DIRECTORY)
  if(NOT _program_dir)
    get_target_property(_program_dir clickory BINARY_DIR)
  endif()
  set_target_properties(clickory_modern PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${_program_dir}
    RUNTIME_OUTPUT_DIRECTORY ${_program_dir})
  # Building the program builds its front end too.
  add_dependencies(clickory clickory_modern)
endif()
if(DEFINED CLICKORY_INSTALL_APPDIR)
  install(TARGETS clickory_modern
    LIBRARY DESTINATION ${CLICKORY_INSTALL_APPDIR}
    RUNTIME DESTINATION ${CLICKORY_INSTALL_APPDIR})
endif()
if(WIN32 AND CLICKORY_WINDOWS_QT_PREFIX AND DEFINED CLICKORY_INSTALL_APPDIR)
  # Beside the program: Qt's DLLs, the plugins Qt looks for in plugins/ beside Qt6Core.dll,
  # and the C++ runtime that Qt and the front end share (the program links its own in).
  set(_qt ${CLICKORY_WINDOWS_QT_PREFIX})
  set(_runtime)
  foreach(_dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_dll}
      OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND _runtime ${_path})
  endforeach()
  install(FILES ${_qt}/bin/Qt6Core.dll ${_qt}/bin/Qt6Gui.dll ${_qt}/bin/Qt6Widgets.dll ${_runtime}
    DESTINATION ${CLICKORY_INSTALL_APPDIR})
  foreach(_kind platforms styles imageformats)
    install(DIRECTORY ${_qt}/plugins/${_kind} DESTINATION ${CLICKORY_INSTALL_APPDIR}/plugins
      FILES_MATCHING PATTERN "*.dll" PATTERN "qminimal.dll" EXCLUDE PATTERN "qdirect2d.dll" EXCLUDE)
  endforeach()
  # Debian's runtime DLLs carry their debug information: 23 MB of libstdc++ alone.
  install(CODE "foreach(_dll ${_runtime})
    get_filename_component(_name \${_dll} NAME)
    execute_process(COMMAND ${CMAKE_STRIP} --strip-unneeded
      \"\${CMAKE_INSTALL_PREFIX}/${CLICKORY_INSTALL_APPDIR}/\${_name}\")
  endforeach()")
endif()
