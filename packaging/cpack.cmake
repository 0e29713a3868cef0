# Debian packages of the install components (packaging/CMakeLists.txt): `ferrisk-cli` and, with
# the GUI, `ferrisk`, which depends on the exact same version of `ferrisk-cli` (its SMB helper
# and command-line twin). Their other dependencies are computed from the shared libraries the
# programs link (dpkg-shlibdeps). `make package` runs cpack in a build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ferrisk)
set(CPACK_PACKAGE_VENDOR "The Ferrisk developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${FERRISK_PACKAGE_MAINTAINER})
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
# Installed to /usr with DESTDIR, so that what is written at install time (the scheduler unit's
# path of ferrisk-cli) names /usr and not the folder the package is put together in.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(FERRISK_BUILD_GUI)
    list(APPEND CPACK_COMPONENTS_ALL desktop)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME ferrisk-cli)
# A description is its one-line summary, then the long text (CPack indents it for the control file).
set(CPACK_DEBIAN_CLI_DESCRIPTION "find files on SMB shares, FTP servers and local folders
ferrisk-cli searches SMB shares, FTP servers and local folders with a pool
of worker threads: file masks, a filter on date, time, size and
attributes, and text inside the files, found exactly or by fuzzy word
similarity. It prints the files found or exports them as CSV, Excel
workbook or HTML, manages Ferrisk's stored configurations, filters,
credentials, FTP servers and scheduled tasks, and runs the scheduled
searches as a systemd user service.")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME ferrisk)
set(CPACK_DEBIAN_DESKTOP_DESCRIPTION "find files on network shares, FTP servers and local folders
Ferrisk finds files across a local network: on the shares of the computers
it discovers, on computers, shares and folders picked in a network tree,
on local disks and on FTP servers. Every match lands in a results table
that can be sorted, exported, saved and acted on. Searches can be stored
as configurations and scheduled as tasks.

This package holds the desktop application (Qt 6); the command-line tool
is in ferrisk-cli.")

include(CPack)
cpack_add_component(cli DISPLAY_NAME "ferrisk-cli")
if(FERRISK_BUILD_GUI)
    cpack_add_component(desktop DISPLAY_NAME "Ferrisk" DEPENDS cli)
endif()
