// The host process's heap policy for the renderer's per-frame storage.
#pragma once

namespace sim {

// Keeps released heap memory in the process for reuse. At fine shading rates
// the renderer allocates and releases its grids, some 100 MB, every frame; the
// host's allocator would give each large block back to the kernel when it is
// released and have it faulted in, page by page, on the next frame, which
// costs more than the rendering. The board's heap keeps its memory anyway.
void keep_host_heap();

} // namespace sim
