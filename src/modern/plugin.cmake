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
if(NOT WIN32)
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
