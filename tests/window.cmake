# The window tests push SDL events themselves: the test program links SDL2,
# and the window's dlopen finds the same library.
if(TARGET SDL2::SDL2)
  target_link_libraries(microreyes_tests PRIVATE SDL2::SDL2)
endif()
# The emulator's window on a virtual X display: Xvfb (Debian package xvfb)
# and Xlib (libx11-dev), with which the test closes the window as a window
# manager would. Without them (or without SDL2) that test skips.
microreyes_optional_tool(XVFB Xvfb)
if(MICROREYES_OPTIONAL_TOOLS)
  find_package(X11 QUIET)
endif()
if(XVFB AND X11_FOUND AND TARGET SDL2::SDL2)
  target_compile_definitions(microreyes_tests PRIVATE MICROREYES_XVFB="${XVFB}")
  target_link_libraries(microreyes_tests PRIVATE X11::X11)
else()
  message(STATUS "Xvfb (Debian package xvfb), Xlib (libx11-dev) or SDL2 (libsdl2-dev) not "
                 "found: the window test on an X display will be skipped")
endif()

# The launchers load SDL2 only when a window opens: none of them names it
# among the libraries it needs at start.
find_program(MICROREYES_READELF readelf)
if(MICROREYES_READELF)
  foreach(app microreyes-demo microreyes-emu microreyes-render)
    add_test(NAME ${app}_starts_without_sdl2
             COMMAND sh -c "! '${MICROREYES_READELF}' -d \"$1\" | grep -q 'NEEDED.*SDL'" sh
                     $<TARGET_FILE:${app}>)
  endforeach()
endif()
