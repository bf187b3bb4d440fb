# The source list of each folder of src/, one library each. Both the host
# build (CMakeLists.txt) and the board image (cmake/board-image.cmake) build
# from these lists; a new module is added here.

# the tracked allocator, containers, variables and the stopwatch
set(MICROREYES_CORE_SOURCES
    ${CMAKE_SOURCE_DIR}/src/core/bintree.cpp
    ${CMAKE_SOURCE_DIR}/src/core/jmalloc.cpp
    ${CMAKE_SOURCE_DIR}/src/core/linkedlist.cpp
    ${CMAKE_SOURCE_DIR}/src/core/stack.cpp
    ${CMAKE_SOURCE_DIR}/src/core/stopwatch.cpp
    ${CMAKE_SOURCE_DIR}/src/core/var.cpp)

# points, matrices, bases, aiming
set(MICROREYES_MATH_SOURCES
    ${CMAKE_SOURCE_DIR}/src/math/aim.cpp
    ${CMAKE_SOURCE_DIR}/src/math/basis.cpp
    ${CMAKE_SOURCE_DIR}/src/math/matrix.cpp
    ${CMAKE_SOURCE_DIR}/src/math/triangulate.cpp)

# the Ri calls: engine record, graphics state, blocks, options, geometry
set(MICROREYES_RI_SOURCES
    ${CMAKE_SOURCE_DIR}/src/ri/attributes.cpp
    ${CMAKE_SOURCE_DIR}/src/ri/blocks.cpp
    ${CMAKE_SOURCE_DIR}/src/ri/camera.cpp
    ${CMAKE_SOURCE_DIR}/src/ri/engine.cpp
    ${CMAKE_SOURCE_DIR}/src/ri/geometry.cpp
    ${CMAKE_SOURCE_DIR}/src/ri/gstate.cpp
    ${CMAKE_SOURCE_DIR}/src/ri/options.cpp
    ${CMAKE_SOURCE_DIR}/src/ri/params.cpp
    ${CMAKE_SOURCE_DIR}/src/ri/quadrics.cpp
    ${CMAKE_SOURCE_DIR}/src/ri/shading.cpp
    ${CMAKE_SOURCE_DIR}/src/ri/transforms.cpp)

# objects, patch meshes, dicers
set(MICROREYES_SCENE_SOURCES
    ${CMAKE_SOURCE_DIR}/src/scene/dice.cpp
    ${CMAKE_SOURCE_DIR}/src/scene/object.cpp
    ${CMAKE_SOURCE_DIR}/src/scene/patchmesh.cpp
    ${CMAKE_SOURCE_DIR}/src/scene/quadric.cpp)

# grids, displacement, shading
set(MICROREYES_GRID_SOURCES
    ${CMAKE_SOURCE_DIR}/src/grid/grid.cpp
    ${CMAKE_SOURCE_DIR}/src/grid/shade.cpp)

# frame driver, statistics, screen mapping, drivers, rasterisers
set(MICROREYES_RENDER_SOURCES
    ${CMAKE_SOURCE_DIR}/src/render/drivers.cpp
    ${CMAKE_SOURCE_DIR}/src/render/filled.cpp
    ${CMAKE_SOURCE_DIR}/src/render/frame.cpp
    ${CMAKE_SOURCE_DIR}/src/render/outline.cpp
    ${CMAKE_SOURCE_DIR}/src/render/samples.cpp
    ${CMAKE_SOURCE_DIR}/src/render/screen.cpp
    ${CMAKE_SOURCE_DIR}/src/render/stats.cpp)

# the frame's pixel store
set(MICROREYES_IMAGE_SOURCES
    ${CMAKE_SOURCE_DIR}/src/image/image.cpp)

# the RIB echo of the Ri calls
set(MICROREYES_RIB_WRITER_SOURCES
    ${CMAKE_SOURCE_DIR}/src/rib/ribgen.cpp)

# RIB text to Ri calls
set(MICROREYES_RIB_READER_SOURCES
    ${CMAKE_SOURCE_DIR}/src/rib/riblexer.cpp
    ${CMAKE_SOURCE_DIR}/src/rib/ribreader.cpp)

# the demo scene
set(MICROREYES_DEMO_SOURCES
    ${CMAKE_SOURCE_DIR}/src/demo/demo.cpp)

# board runtime: services, console, exceptions, monitor, disassembler, PS/2
set(MICROREYES_BOARD_SOURCES
    ${CMAKE_SOURCE_DIR}/src/board/console.cpp
    ${CMAKE_SOURCE_DIR}/src/board/debug.cpp
    ${CMAKE_SOURCE_DIR}/src/board/devices.cpp
    ${CMAKE_SOURCE_DIR}/src/board/disasm.cpp
    ${CMAKE_SOURCE_DIR}/src/board/ps2.cpp
    ${CMAKE_SOURCE_DIR}/src/board/syscalls.cpp
    ${CMAKE_SOURCE_DIR}/src/board/xcpt.cpp)

# the soft-float routines
set(MICROREYES_BOARD_SOFTFLOAT_SOURCES
    ${CMAKE_SOURCE_DIR}/src/board/softfloat/compare.cpp
    ${CMAKE_SOURCE_DIR}/src/board/softfloat/convert.cpp
    ${CMAKE_SOURCE_DIR}/src/board/softfloat/double.cpp
    ${CMAKE_SOURCE_DIR}/src/board/softfloat/single.cpp)

# the simulated board (host only)
set(MICROREYES_BOARD_SIM_SOURCES
    ${CMAKE_SOURCE_DIR}/src/board/sim/bus.cpp
    ${CMAKE_SOURCE_DIR}/src/board/sim/cpu.cpp
    ${CMAKE_SOURCE_DIR}/src/board/sim/exception.cpp
    ${CMAKE_SOURCE_DIR}/src/board/sim/host_start.cpp
    ${CMAKE_SOURCE_DIR}/src/board/sim/hw_host.cpp
    ${CMAKE_SOURCE_DIR}/src/board/sim/memory.cpp
    ${CMAKE_SOURCE_DIR}/src/board/sim/ps2.cpp
    ${CMAKE_SOURCE_DIR}/src/board/sim/timer.cpp
    ${CMAKE_SOURCE_DIR}/src/board/sim/uart.cpp
    ${CMAKE_SOURCE_DIR}/src/board/sim/video.cpp)

# the board emulator (host only)
set(MICROREYES_EMU_SOURCES
    ${CMAKE_SOURCE_DIR}/src/emu/cp0.cpp
    ${CMAKE_SOURCE_DIR}/src/emu/cpu.cpp
    ${CMAKE_SOURCE_DIR}/src/emu/elf.cpp
    ${CMAKE_SOURCE_DIR}/src/emu/run.cpp)

# host output and launch (host only)
set(MICROREYES_HOST_SOURCES
    ${CMAKE_SOURCE_DIR}/src/host/frames.cpp
    ${CMAKE_SOURCE_DIR}/src/host/host_heap.cpp
    ${CMAKE_SOURCE_DIR}/src/host/launch.cpp
    ${CMAKE_SOURCE_DIR}/src/host/launcher_options.cpp
    ${CMAKE_SOURCE_DIR}/src/host/png.cpp)
