# CPack settings for the three Debian packages (scripts/package runs cpack).
# Dependencies on shared libraries come from dpkg-shlibdeps; only what it
# cannot see (programs a script runs, fonts) is written here.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quillon developers")
set(CPACK_PACKAGE_CONTACT "${QUILLON_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_COMPONENTS_ALL ${quillon_components})

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUILLON_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_QUILLON_PACKAGE_NAME ${quillon_pkg_quillon})
set(CPACK_DEBIAN_QUILLON_PACKAGE_SECTION net)
# Qt draws the window's Chinese texts with whatever CJK font is installed.
set(CPACK_DEBIAN_QUILLON_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_COMPONENT_QUILLON_DESCRIPTION
"configuration tool for serial-to-Ethernet modules
Quillon lists the computer's network adapters, searches the chosen
network for serial-to-Ethernet modules, reads a module's configuration
into a form, writes it back and can initialize a module.
.
This package holds the window (Quillon64), the command-line tool
quillon-cli where it is built, and the module configuration library
OrbiskCfgDll that both load at run time.")

set(CPACK_DEBIAN_BRIMWICK_PACKAGE_NAME ${quillon_pkg_brimwick})
set(CPACK_DEBIAN_BRIMWICK_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_BRIMWICK_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_COMPONENT_BRIMWICK_DESCRIPTION
"driver kit installer for serial-to-Ethernet modules
Brimwick installs or uninstalls the driver kit that lies beside it, in
one folder per Windows generation and bitness, by starting the kit's
registration and setup programs, and shows a busy display meanwhile.")

set(CPACK_DEBIAN_SIMULATOR_PACKAGE_NAME ${quillon_pkg_simulator})
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_SECTION net)
# orbisk-lab is a bash script: ip (namespaces, veth), sysctl; nft for loss.
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_DEPENDS "iproute2, procps")
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_RECOMMENDS "nftables")
set(CPACK_COMPONENT_SIMULATOR_DESCRIPTION
"simulator of serial-to-Ethernet modules and a network lab
orbisk_simulator plays any number of modules speaking the Orbisk module
protocol on one UDP port, with switches for loss, delay, duplicated,
corrupted and stray replies. orbisk-lab builds two network namespaces
joined by a virtual cable, so that searches and broadcasts stay off the
real network.")

set(CPACK_DEBIAN_VCOM_PACKAGE_NAME ${quillon_pkg_vcom})
set(CPACK_DEBIAN_VCOM_PACKAGE_SECTION net)
# The module library is the quillon package's. (The maintainer scripts'
# deb-systemd-helper comes with init-system-helpers, which is essential.)
set(CPACK_DEBIAN_VCOM_PACKAGE_DEPENDS "quillon (= ${PROJECT_VERSION})")
# The service's conffile and its registration with systemd, as
# dh_installsystemd writes them.
set(CPACK_DEBIAN_VCOM_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/quillon-vcom/conffiles
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/quillon-vcom/postinst
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/quillon-vcom/prerm
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/quillon-vcom/postrm)
set(CPACK_COMPONENT_VCOM_DESCRIPTION
"serial ports of network modules as local serial devices
quillon-vcom makes a serial port of a serial-to-Ethernet module a local
serial device (a pseudo-terminal behind a path such as /dev/ttyQ0) that
programs open and set as any serial port. It finds the module's address,
network mode and port in its configuration block, reconnects by itself
when the network fails, writes the speed and stop bits a program sets into
the module's block and reports each link's state.
.
The service quillon-vcom.service serves the mappings of
/etc/quillon/vcom.conf; it starts once the file holds one.")

include(CPack)
