# Windows: the input services live in user32; the serial port and error texts in kernel32; the
# command line is split in shell32; the trainer's seed in bcrypt.
target_link_libraries(plectrel_platform PUBLIC user32 kernel32 shell32 bcrypt)
# Only the parts of <windows.h> the adapters use, and no min/max macros over std::min/std::max.
target_compile_definitions(plectrel_platform PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)

# Each program's resources: the version (from project()), the manifest and the icon. The MSVC
# linker would add a manifest of its own beside ours.
enable_language(RC)
# A third argument names a resource template of the program's own (configured with the
# variables below), taken into the same resource script: windres numbers the images of all icons
# of one script apart, and those of two scripts would clash in the one program.
function(plectrel_program_resources target description)
  set(PLECTREL_PROGRAM ${target})
  set(PLECTREL_DESCRIPTION "${description}")
  set(PLECTREL_FILE_VERSION
      "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(PLECTREL_FILE_VERSION_COMMAS
      "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(resources ${CMAKE_CURRENT_SOURCE_DIR}/platform/windows/resources)
  set(PLECTREL_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/plectrel.ico)
  set(PLECTREL_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${resources}/plectrel.manifest ${PLECTREL_MANIFEST} @ONLY)
  set(PLECTREL_TRAY_ICONS ${resources})
  set(PLECTREL_OWN_RESOURCES "")
  set(own_dependencies "")
  if(ARGC GREATER 2)
    configure_file(${ARGV2} ${CMAKE_CURRENT_BINARY_DIR}/${target}-own.rc @ONLY)
    set(PLECTREL_OWN_RESOURCES "#include \"${CMAKE_CURRENT_BINARY_DIR}/${target}-own.rc\"")
    file(GLOB own_dependencies ${resources}/*.ico)
  endif()
  configure_file(${resources}/plectrel.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
               ${PLECTREL_ICON} ${PLECTREL_MANIFEST} ${own_dependencies})
  if(MSVC)
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()

