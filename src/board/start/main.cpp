// The board program's main: the demo, called by the start-up with the one
// start-up argument.
#include "demo/demo.h"

int main(int argc, char** argv) {
    return demo_main(argc, argv);
}
