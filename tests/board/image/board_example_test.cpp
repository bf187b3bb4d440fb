// The example a board developer copies, examples/board-hello: its image (built
// by the board build) runs on the emulator and draws its three frames, and a
// copy of the folder elsewhere builds with the commands its README gives.
#include <gtest/gtest.h>

#include "board/image/emu_run.h"
#include "png_readback.h"

namespace {

const std::string kImage = std::string(MICROREYES_BOARD_DIR) + "/examples/board-hello/board-hello.elf";
const std::string kEmu = MICROREYES_EMU;

class BoardExample : public EmuProgramTest {
  protected:
    BoardExample() : EmuProgramTest(kEmu, kImage) {}
};

TEST_F(BoardExample, SaysHelloAndDrawsThreeFramesOfTheSphereOnThePatch) {
    const RunResult r = run_in(dir_, shell_quoted(emu_) + " " + shell_quoted(image_) +
                                         " --frames frames --max-instructions 1000000000");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("board-hello: three frames of a sphere on a patch\r\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("board-hello: done\r\n"), std::string::npos) << r.out;
    for (const char* frame : {"frame-000.png", "frame-001.png", "frame-002.png"}) {
        SCOPED_TRACE(frame);
        const PngReadBack png = read_png_rgb(dir_ + "/frames/" + frame);
        ASSERT_TRUE(png.ok);
        // the sphere's orange and the patch's green, each in some pixels
        size_t orange = 0, green = 0;
        for (uint32_t y = 0; y < png.height; ++y) {
            for (uint32_t x = 0; x < png.width; ++x) {
                const auto [red, grn, blue] = png.at(x, y);
                if (red > 150 && grn > 60 && grn < red && blue < grn) {
                    ++orange;
                } else if (grn > 100 && red < grn && blue < grn) {
                    ++green;
                }
            }
        }
        EXPECT_GT(orange, 1000u);
        EXPECT_GT(green, 1000u);
    }
    EXPECT_FALSE(file_exists(dir_ + "/frames/frame-003.png"));
}

// A newcomer's copy of the example in a folder of its own builds with the
// README's commands against this tree.
TEST_F(BoardExample, ACopyElsewhereBuildsWithTheDocumentedCommands) {
    const std::string tree = MICROREYES_SOURCE_DIR;
    const std::string copy = dir_ + "/my-board";
    const std::string commands =
        "cp -r " + shell_quoted(tree + "/examples/board-hello") + " " + shell_quoted(copy) +
        " && cmake -S " + shell_quoted(copy) + " -B " + shell_quoted(copy + "/build") +
        " -G Ninja -DMICROREYES_DIR=" + shell_quoted(tree) + " --toolchain " +
        shell_quoted(tree + "/cmake/mips-board.cmake") + " && cmake --build " +
        shell_quoted(copy + "/build");
    const RunResult built = run_in(dir_, commands);
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    const RunResult r = run_in(dir_, shell_quoted(emu_) + " " +
                                         shell_quoted(copy + "/build/board-hello.elf") +
                                         " --max-instructions 1000000000");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("board-hello: done\r\n"), std::string::npos) << r.out;
}

} // namespace
