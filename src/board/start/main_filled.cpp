// The board program's main for the filled demo: the same animation drawn with
// the filled rasteriser (the host launcher's --filled), for the board's
// figures and the check of its frames.
#include "demo/demo.h"
#include "render/drivers.h"

int main(int argc, char** argv) {
    Render_set_filled(true);
    return demo_main(argc, argv);
}
