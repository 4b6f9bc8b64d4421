# Installed layout: the program and the files it ships side by side in one directory
# (ui_config.json beside the program marks it as the resource directory), plus a command
# on the PATH and a desktop entry.
#   Linux:   <prefix>/lib/clickory/{clickory, ui_config.json, clickory.ico, clickory.png}
#            <prefix>/bin/clickory -> ../lib/clickory/clickory
#            <prefix>/share/applications/clickory.desktop, hicolor icons (16 to 256)
#   Windows: <prefix>/{clickory.exe, clickory.com, ui_config.json, clickory.ico},
#            <prefix>/tessdata/eng.traineddata and its .md5 (the OCR model; Linux reads Debian's)
# The modern front end's library, when built, goes into the same directory as the program.
set(_resources ${PROJECT_SOURCE_DIR}/resources)
# The build tree has the same layout, so a run of the built program reads the shipped
# ui_config.json and shows the icon, as an installed one does.
foreach(_file ui_config.json clickory.ico clickory.png)
  configure_file(${_resources}/${_file} ${CMAKE_CURRENT_BINARY_DIR}/${_file} COPYONLY)
endforeach()
if(WIN32)
  set(CLICKORY_INSTALL_APPDIR .)
else()
  set(CLICKORY_INSTALL_APPDIR lib/clickory)
endif()
install(TARGETS clickory RUNTIME DESTINATION ${CLICKORY_INSTALL_APPDIR})
if(TARGET clickory_console)
  install(TARGETS clickory_console RUNTIME DESTINATION ${CLICKORY_INSTALL_APPDIR})
endif()
install(FILES ${_resources}/ui_config.json ${_resources}/clickory.ico ${_resources}/clickory.png
  DESTINATION ${CLICKORY_INSTALL_APPDIR})
if(NOT WIN32)
  install(CODE "
    set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(MAKE_DIRECTORY \"\${_bin}\")
    file(REMOVE \"\${_bin}/clickory\")
    file(CREATE_LINK ../lib/clickory/clickory \"\${_bin}/clickory\" SYMBOLIC)
    message(STATUS \"Installing: \${_bin}/clickory -> ../lib/clickory/clickory\")
  ")
  install(FILES ${_resources}/clickory.desktop DESTINATION share/applications)
  install(FILES ${_resources}/clickory.png DESTINATION share/icons/hicolor/256x256/apps)
  foreach(_size 16x16 32x32 48x48)
    install(FILES ${_resources}/icons/${_size}/clickory.png DESTINATION share/icons/hicolor/${_size}/apps)
  endforeach()
endif()
if(WIN32 AND CLICKORY_ENGLISH_MODEL)
  clickory_english_model(${CMAKE_CURRENT_BINARY_DIR})
  install(DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tessdata DESTINATION ${CLICKORY_INSTALL_APPDIR})
endif()
if(WIN32 AND CLICKORY_WINDOWS_TCL_DLLS)
  # Tcl and Tk: their DLLs beside the program and their script folders in lib/, in the
  # build tree as in the installed folder.
  foreach(_dll ${CLICKORY_WINDOWS_TCL_DLLS})
    configure_file(${_dll} ${CMAKE_CURRENT_BINARY_DIR} COPYONLY)
  endforeach()
  file(GLOB _script_folders ${CLICKORY_WINDOWS_PREFIX}/lib/tcl8.6 ${CLICKORY_WINDOWS_PREFIX}/lib/tk8.6)
  file(COPY ${_script_folders} DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/lib)
  install(FILES ${CLICKORY_WINDOWS_TCL_DLLS} DESTINATION ${CLICKORY_INSTALL_APPDIR})
  install(DIRECTORY ${_script_folders} DESTINATION ${CLICKORY_INSTALL_APPDIR}/lib)
endif()
