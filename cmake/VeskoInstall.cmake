# "cmake --install build [--prefix DIR]": the programs in DIR/bin, the
# libraries they load in DIR/lib/vesko, and the application server's
# systemd unit, system user and folders (DIR/lib/systemd/system,
# DIR/lib/sysusers.d, DIR/lib/tmpfiles.d; systemd reads these under
# /usr/local and /usr).
set(VESKO_INSTALL_LIBDIR lib/vesko)
get_property(_vesko_libs GLOBAL PROPERTY VESKO_PROGRAM_LIBRARIES)
set(_vesko_programs)
foreach(p veskowin veskoappserver installupdates)
  if(TARGET ${p})
    list(APPEND _vesko_programs ${p})
  endif()
endforeach()
set_target_properties(${_vesko_programs} PROPERTIES INSTALL_RPATH "$ORIGIN/../${VESKO_INSTALL_LIBDIR}")
install(TARGETS ${_vesko_programs} RUNTIME DESTINATION bin)
if(VESKO_LIBRARY_TYPE STREQUAL "SHARED" AND _vesko_libs)
  set_target_properties(${_vesko_libs} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${_vesko_libs} LIBRARY DESTINATION ${VESKO_INSTALL_LIBDIR})
endif()

# The unit names the program where this install puts it (--prefix included).
set(_unit_in ${CMAKE_SOURCE_DIR}/src/appserver/service/veskoappserver.service.in)
install(CODE "
  set(VESKO_BINDIR \"\${CMAKE_INSTALL_PREFIX}/bin\")
  configure_file(\"${_unit_in}\" \"${CMAKE_BINARY_DIR}/service/veskoappserver.service\" @ONLY)
")
install(FILES ${CMAKE_BINARY_DIR}/service/veskoappserver.service DESTINATION lib/systemd/system)
install(FILES ${CMAKE_SOURCE_DIR}/src/appserver/service/veskoappserver.sysusers
        DESTINATION lib/sysusers.d RENAME veskoappserver.conf)
install(FILES ${CMAKE_SOURCE_DIR}/src/appserver/service/veskoappserver.tmpfiles
        DESTINATION lib/tmpfiles.d RENAME veskoappserver.conf)
