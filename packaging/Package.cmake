# The Debian package, made by CPack (scripts/package). Its dependencies are computed from
# the programs (dpkg-shlibdeps); the Qt platform plugins are loaded at run time, so they
# are named here.
set(TARVO_PACKAGE_NAME tarvo-k7-power)
set(TARVO_PACKAGE_MAINTAINER "tarvo_k7_power developers <tarvo-k7-power@example.com>"
    CACHE STRING "Maintainer field of the Debian package")
set(TARVO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${TARVO_PACKAGE_NAME})

# Debian wants the package's copyright and a compressed changelog in its doc directory.
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog
          ${CMAKE_CURRENT_BINARY_DIR}/changelog
  COMMAND ${GZIP} -9nf ${CMAKE_CURRENT_BINARY_DIR}/changelog
  DEPENDS debian/changelog
  VERBATIM)
add_custom_target(tarvo_package_changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} DESTINATION ${TARVO_DOC_DIR})

# The copyright file ends with the licence's text from LICENSE, as the machine-readable
# format wants it: each line indented by one blank, an empty line as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "\n$" "" licence "${licence}")
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
file(READ debian/copyright copyright)
set(copyright_file ${CMAKE_CURRENT_BINARY_DIR}/copyright)
file(CONFIGURE OUTPUT ${copyright_file} CONTENT "${copyright} ${licence}\n" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE debian/copyright)
install(FILES ${copyright_file} DESTINATION ${TARVO_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TARVO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TARVO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "gets a Tarvo Rv60 relay ready through the TARVO K7 USB cable")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"A field technician connects a Tarvo Rv60 protection relay to a computer
through the TARVO K7 USB cable. tarvo_k7_power finds the cable among the
USB serial ports, identifies it, reads the supply it feeds on pin 9, and
switches the supply on when the relay has no power of its own. Expert
controls choose the voltage, reset the supply and store its power-up
default.

A udev rule lets the user logged in at the computer open the cable's port
and keeps ModemManager away from it.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst ${CMAKE_CURRENT_SOURCE_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
include(CPack)
