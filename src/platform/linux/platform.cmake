# Linux: the uinput output needs libevdev (the virtual device) and libxkbcommon (--layout).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBEVDEV REQUIRED IMPORTED_TARGET GLOBAL libevdev)
pkg_check_modules(XKBCOMMON REQUIRED IMPORTED_TARGET GLOBAL xkbcommon)
target_link_libraries(plectrel_platform PUBLIC PkgConfig::LIBEVDEV PkgConfig::XKBCOMMON)
