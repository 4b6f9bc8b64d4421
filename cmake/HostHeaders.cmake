# The header-only libraries (nlohmann/json, CLI11) for the Windows cross build: Debian ships
# them for the host only, and the host's /usr/include must not reach a cross compile, so
# their folders are copied into the build tree and offered under the usual target names.
set(clickory_host_headers ${CMAKE_BINARY_DIR}/host-headers)
foreach(folder nlohmann CLI)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing (scripts/install-deps.sh installs it)")
  endif()
  file(COPY /usr/include/${folder} DESTINATION ${clickory_host_headers})
endforeach()
# find_package(nlohmann_json) and find_package(CLI11) then find these small package files.
foreach(package nlohmann_json CLI11)
  set(config ${clickory_host_headers}/cmake/${package})
  file(WRITE ${config}/${package}Config.cmake "
if(NOT TARGET ${package}::${package})
  add_library(${package}::${package} INTERFACE IMPORTED)
  set_target_properties(${package}::${package} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${clickory_host_headers})
endif()
")
  set(${package}_DIR ${config} CACHE PATH "header-only ${package} for the cross build" FORCE)
endforeach()
