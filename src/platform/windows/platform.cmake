# Windows: the input services live in user32; the serial port and error texts in kernel32; the
# command line is split in shell32; the trainer's seed in bcrypt.
target_link_libraries(plectrel_platform PUBLIC user32 kernel32 shell32 bcrypt)
# Only the parts of <windows.h> the adapters use, and no min/max macros over std::min/std::max.
target_compile_definitions(plectrel_platform PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
