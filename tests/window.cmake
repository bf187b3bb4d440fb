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
