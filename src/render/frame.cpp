// Frame render driver (placeholder until the renderer lands).
#include "render/render.h"

void Engine_Render(Engine*) {}
