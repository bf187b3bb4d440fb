# The source list of each folder of src/, one library each. Both the host
# build (CMakeLists.txt) and the board image (cmake/board-image.cmake) build
# from these lists; a new module is added here. Paths start at the tree's
# root, so a board program built outside the tree finds them too.
get_filename_component(MICROREYES_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# the tracked allocator, containers, variables, the stopwatch and error reports
set(MICROREYES_CORE_SOURCES
    ${MICROREYES_ROOT}/src/core/alloc_fail.cpp
    ${MICROREYES_ROOT}/src/core/bintree.cpp
    ${MICROREYES_ROOT}/src/core/error.cpp
    ${MICROREYES_ROOT}/src/core/jmalloc.cpp
    ${MICROREYES_ROOT}/src/core/linkedlist.cpp
    ${MICROREYES_ROOT}/src/core/stack.cpp
    ${MICROREYES_ROOT}/src/core/stopwatch.cpp
    ${MICROREYES_ROOT}/src/core/var.cpp)

# points, matrices, bases, aiming
set(MICROREYES_MATH_SOURCES
    ${MICROREYES_ROOT}/src/math/aim.cpp
    ${MICROREYES_ROOT}/src/math/basis.cpp
    ${MICROREYES_ROOT}/src/math/matrix.cpp
    ${MICROREYES_ROOT}/src/math/power.cpp
    ${MICROREYES_ROOT}/src/math/triangulate.cpp)

# the Ri calls: engine record, graphics state, blocks, options, geometry,
# errors, filters, motion and retained objects, the calls nothing implements
set(MICROREYES_RI_SOURCES
    ${MICROREYES_ROOT}/src/ri/attributes.cpp
    ${MICROREYES_ROOT}/src/ri/blocks.cpp
    ${MICROREYES_ROOT}/src/ri/camera.cpp
    ${MICROREYES_ROOT}/src/ri/engine.cpp
    ${MICROREYES_ROOT}/src/ri/errors.cpp
    ${MICROREYES_ROOT}/src/ri/filters.cpp
    ${MICROREYES_ROOT}/src/ri/geometry.cpp
    ${MICROREYES_ROOT}/src/ri/gstate.cpp
    ${MICROREYES_ROOT}/src/ri/options.cpp
    ${MICROREYES_ROOT}/src/ri/params.cpp
    ${MICROREYES_ROOT}/src/ri/quadrics.cpp
    ${MICROREYES_ROOT}/src/ri/retained.cpp
    ${MICROREYES_ROOT}/src/ri/shading.cpp
    ${MICROREYES_ROOT}/src/ri/transforms.cpp
    ${MICROREYES_ROOT}/src/ri/unsupported.cpp)

# objects, patch meshes, dicers
set(MICROREYES_SCENE_SOURCES
    ${MICROREYES_ROOT}/src/scene/dice.cpp
    ${MICROREYES_ROOT}/src/scene/object.cpp
    ${MICROREYES_ROOT}/src/scene/patchmesh.cpp
    ${MICROREYES_ROOT}/src/scene/quadric.cpp
    ${MICROREYES_ROOT}/src/scene/scene.cpp)

# grids, displacement, shading
set(MICROREYES_GRID_SOURCES
    ${MICROREYES_ROOT}/src/grid/grid.cpp
    ${MICROREYES_ROOT}/src/grid/shade.cpp)

# frame driver, statistics, screen mapping, drivers, rasterisers
set(MICROREYES_RENDER_SOURCES
    ${MICROREYES_ROOT}/src/render/drivers.cpp
    ${MICROREYES_ROOT}/src/render/filled.cpp
    ${MICROREYES_ROOT}/src/render/frame.cpp
    ${MICROREYES_ROOT}/src/render/outline.cpp
    ${MICROREYES_ROOT}/src/render/samples.cpp
    ${MICROREYES_ROOT}/src/render/screen.cpp
    ${MICROREYES_ROOT}/src/render/stats.cpp)

# the frame's pixel store
set(MICROREYES_IMAGE_SOURCES
    ${MICROREYES_ROOT}/src/image/image.cpp)

# the RIB echo of the Ri calls
set(MICROREYES_RIB_WRITER_SOURCES
    ${MICROREYES_ROOT}/src/rib/ribgen.cpp)

# RIB text to Ri calls
set(MICROREYES_RIB_READER_SOURCES
    ${MICROREYES_ROOT}/src/rib/riblexer.cpp
    ${MICROREYES_ROOT}/src/rib/ribreader.cpp
    ${MICROREYES_ROOT}/src/rib/ribtarget.cpp)

# the demo scene
set(MICROREYES_DEMO_SOURCES
    ${MICROREYES_ROOT}/src/demo/demo.cpp)

# board runtime: services, console, exceptions, monitor, disassembler, PS/2
set(MICROREYES_BOARD_SOURCES
    ${MICROREYES_ROOT}/src/board/console.cpp
    ${MICROREYES_ROOT}/src/board/debug.cpp
    ${MICROREYES_ROOT}/src/board/devices.cpp
    ${MICROREYES_ROOT}/src/board/disasm.cpp
    ${MICROREYES_ROOT}/src/board/ps2.cpp
    ${MICROREYES_ROOT}/src/board/syscalls.cpp
    ${MICROREYES_ROOT}/src/board/xcpt.cpp)

# the soft-float routines
set(MICROREYES_BOARD_SOFTFLOAT_SOURCES
    ${MICROREYES_ROOT}/src/board/softfloat/compare.cpp
    ${MICROREYES_ROOT}/src/board/softfloat/convert.cpp
    ${MICROREYES_ROOT}/src/board/softfloat/double.cpp
    ${MICROREYES_ROOT}/src/board/softfloat/single.cpp)

# the simulated board (host only)
set(MICROREYES_BOARD_SIM_SOURCES
    ${MICROREYES_ROOT}/src/board/sim/bus.cpp
    ${MICROREYES_ROOT}/src/board/sim/cpu.cpp
    ${MICROREYES_ROOT}/src/board/sim/exception.cpp
    ${MICROREYES_ROOT}/src/board/sim/hw_host.cpp
    ${MICROREYES_ROOT}/src/board/sim/memory.cpp
    ${MICROREYES_ROOT}/src/board/sim/ps2.cpp
    ${MICROREYES_ROOT}/src/board/sim/timer.cpp
    ${MICROREYES_ROOT}/src/board/sim/uart.cpp
    ${MICROREYES_ROOT}/src/board/sim/video.cpp)

# the runtime's start-up and platform services on the simulated board (host
# only)
set(MICROREYES_BOARD_HOST_SOURCES
    ${MICROREYES_ROOT}/src/board/host/host_start.cpp)

# the board emulator (host only)
set(MICROREYES_EMU_SOURCES
    ${MICROREYES_ROOT}/src/emu/compile_x64.cpp
    ${MICROREYES_ROOT}/src/emu/cp0.cpp
    ${MICROREYES_ROOT}/src/emu/cpu.cpp
    ${MICROREYES_ROOT}/src/emu/elf.cpp
    ${MICROREYES_ROOT}/src/emu/run.cpp)

# host output and launch, the live window (host only)
set(MICROREYES_HOST_SOURCES
    ${MICROREYES_ROOT}/src/host/cli.cpp
    ${MICROREYES_ROOT}/src/host/frames.cpp
    ${MICROREYES_ROOT}/src/host/host_heap.cpp
    ${MICROREYES_ROOT}/src/host/launch.cpp
    ${MICROREYES_ROOT}/src/host/launcher_options.cpp
    ${MICROREYES_ROOT}/src/host/png.cpp
    ${MICROREYES_ROOT}/src/host/ps2_keys.cpp
    ${MICROREYES_ROOT}/src/host/ribinput.cpp
    ${MICROREYES_ROOT}/src/host/tiff.cpp
    ${MICROREYES_ROOT}/src/host/tool.cpp
    ${MICROREYES_ROOT}/src/host/window.cpp)
