# Installing the package: the host libraries, the module, the host program
# and the public headers, with a CMake package so that a host project does
#
#   find_package(pzdyn 0.1 REQUIRED)
#   target_link_libraries(host PRIVATE pz::pzdb)
#
# and loads the module file named by PZDYN_MODULE_PATH (the same path as
# $<TARGET_FILE:pz::pzdyn>) through the host's module loader.
include(CMakePackageConfigHelpers)

set(PZDYN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/pzdyn)
set(PZDYN_INSTALL_MODULE ${CMAKE_INSTALL_LIBDIR}/pzdyn.pzm)

install(TARGETS pzbase pzdb pzdyn pzhost EXPORT pzdynTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT pzdynTargets NAMESPACE pz:: FILE pzdynTargets.cmake
  DESTINATION ${PZDYN_INSTALL_CMAKEDIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/pzdynConfig.cmake.in
  ${PROJECT_BINARY_DIR}/pzdynConfig.cmake
  INSTALL_DESTINATION ${PZDYN_INSTALL_CMAKEDIR}
  PATH_VARS PZDYN_INSTALL_MODULE)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/pzdynConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/pzdynConfig.cmake ${PROJECT_BINARY_DIR}/pzdynConfigVersion.cmake
  DESTINATION ${PZDYN_INSTALL_CMAKEDIR})
