# One Debian package for the tools: `cpack -G DEB` in the build folder, or
# packaging/build-package.sh. Its dependencies are computed from the programs'
# libraries (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Holvar)
set(CPACK_PACKAGE_CONTACT ${HOLVAR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${HOLVAR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The windows ask for Arial, whose metric twin Liberation Sans is in fonts-liberation.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
# Station records are kept through Qt's SQLite driver, a plug-in that dpkg-shlibdeps cannot
# see; the PostgreSQL driver is needed only where a line shares its records on a server.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt6sql6-sqlite)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS libqt6sql6-psql)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tools for the Holvar K series amplifier modules")
set(command_line_program "")
if(TARGET holvar)
  set(command_line_program " - holvar, the command-line program: the tools' jobs in scripts;")
endif()
# CPack puts the summary on the first line; this is the long description below it.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Desktop tools for bench engineers and production operators working with the"
  "Holvar K series Class D amplifier modules, which a PC sees as a serial port:"
  " - tessel, the register utility: scripts against the module's registers,"
  "   configuration files, dumps and a manufacturing test station;"
  " - ostrel, the upgrade tool: loads and verifies the module's firmware;"
  ${command_line_program}
  " - modsim, a module simulator on a pseudo-terminal, for trying the tools"
  "   without hardware."
  ""
  "Serial port permission: on Debian a user outside the dialout group cannot"
  "open a USB serial adapter. An administrator adds an operator to it with"
  "'adduser USER dialout'; it takes effect at the next login. The package"
  "changes no groups itself.")
include(CPack)
