# Linux: the virtual device is made with the kernel's uinput ioctls themselves, and libxkbcommon
# (a layout) is loaded with dlopen when a layout is compiled (xkb_library.cpp), not linked: only
# its headers are used here, and the package depends on it by name (debian/control). Each
# library linked is mapped and relocated on every start, before the device can be created.
# libevdev is for the VM test's and the VM bench's guests (tests/vm, bench/vm), which read the
# device with it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBEVDEV REQUIRED IMPORTED_TARGET GLOBAL libevdev)
pkg_check_modules(XKBCOMMON REQUIRED IMPORTED_TARGET GLOBAL xkbcommon)
get_target_property(PLECTREL_XKBCOMMON_INCLUDES PkgConfig::XKBCOMMON INTERFACE_INCLUDE_DIRECTORIES)
if(PLECTREL_XKBCOMMON_INCLUDES)
  target_include_directories(plectrel_platform PUBLIC ${PLECTREL_XKBCOMMON_INCLUDES})
endif()
target_link_libraries(plectrel_platform PUBLIC ${CMAKE_DL_LIBS})

# Running as a user: the udev rule for /dev/uinput, the systemd unit and the man page go in
# place with the binary. The rule and the unit directories are where udev and systemd look
# when the prefix is /usr; for another prefix, point these at /etc/udev/rules.d and
# /etc/systemd/system.
include(GNUInstallDirs)
set(PLECTREL_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Where the udev rule is installed (absolute, or relative to the prefix)")
set(PLECTREL_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
    "Where the systemd unit is installed (absolute, or relative to the prefix)")
set(PLECTREL_BINARY "${CMAKE_INSTALL_FULL_BINDIR}/plectrel")
configure_file(${PROJECT_SOURCE_DIR}/packaging/plectrel.service.in
               ${CMAKE_CURRENT_BINARY_DIR}/plectrel.service @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/60-plectrel-uinput.rules
        DESTINATION ${PLECTREL_UDEV_RULES_DIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/plectrel.service DESTINATION ${PLECTREL_SYSTEMD_UNIT_DIR})
# The man page takes its version line from project().
configure_file(${PROJECT_SOURCE_DIR}/packaging/plectrel.1 ${CMAKE_CURRENT_BINARY_DIR}/plectrel.1 @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/plectrel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
