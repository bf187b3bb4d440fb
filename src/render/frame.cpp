// The frame driver: picture size and projection from the options, the image
// and the sample buffer, every world object through the driver of its type,
// then the resolve of the samples into the image.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/hw.h"
#include "core/error.h"
#include "core/stopwatch.h"
#include "core/jmalloc.h"
#include "core/linkedlist.h"
#include "grid/grid.h"
#include "image/image.h"
#include "render/drivers.h"
#include "render/frame.h"
#include "render/render.h"
#include "render/samples.h"
#include "render/screen.h"
#include "ri.h"
#include "ri/engine.h"
#include "scene/object.h"
#include "scene/quadric.h"

namespace {

// The pixel store's size in bytes must fit the board's 32-bit addresses.
constexpr uint64_t kMaxPixels = 0x3fffffffu;

} // namespace

bool Render_picture_size(const OptionRecord* opt, uint32_t* width, uint32_t* height) {
    if (opt->xresolution <= 0 || opt->yresolution <= 0) {
        Error_report(ERROR_RANGE, ERROR_ERROR, "Engine_Render(): Invalid resolution %d x %d!\n",
                     opt->xresolution, opt->yresolution);
        return false;
    }
    const float xres = static_cast<float>(opt->xresolution);
    const float yr = static_cast<float>(opt->yresolution);
    const float rows = yr * (xres / (yr * opt->frame_aspect));
    const double rounded = static_cast<double>(rows) + 0.5;
    // a zero, negative or non-finite frame aspect leaves no height to round
    if (!(rounded >= 1.0) || !(rounded < 4294967296.0)) {
        Error_report(ERROR_RANGE, ERROR_ERROR, "Engine_Render(): Invalid frame aspect ratio %g!\n",
                     static_cast<double>(opt->frame_aspect));
        return false;
    }
    *width = static_cast<uint32_t>(opt->xresolution);
    *height = static_cast<uint32_t>(rounded);
    if (static_cast<uint64_t>(*width) * *height > kMaxPixels) {
        Error_report(ERROR_RANGE, ERROR_ERROR,
                     "Engine_Render(): Picture of %u x %u pixels is too large!\n", *width, *height);
        return false;
    }
    return true;
}

bool Render_current_picture_size(uint32_t* width, uint32_t* height) {
    const OptionRecord* opt = engine.gstate.options;
    if (opt == nullptr || opt->xresolution <= 0 || opt->yresolution <= 0)
        return false;
    return Render_picture_size(opt, width, height);
}

const uint64_t RENDER_MAX_FRAME_BYTES = HW_PROGRAM_MEMORY_BYTES;

uint64_t Render_frame_bytes(uint32_t width, uint32_t height) {
    const uint64_t pixels = uint64_t{width} * height;
    // the pixel store, and the sample buffer with every row written
    return pixels * 4u + pixels * sizeof(Sample) + uint64_t{height} * sizeof(SampleRow);
}

namespace {

void report_no_memory(uint32_t width, uint32_t height) {
    Error_report(ERROR_NOMEM, ERROR_ERROR,
                 "Engine_Render(): Not enough memory for a picture of %u x %u pixels!\n", width,
                 height);
}

// Nothing reads a grid once it is drawn, so the next object's grid may take
// its place: a frame holds one grid at a time.
void release_grid(Object* obj) {
    if (obj->grid != nullptr) {
        Grid_free(obj->grid);
        jfree(obj->grid);
        obj->grid = nullptr;
    }
}

// The lights as the shaders see them in this frame: a light made outside any
// world block was placed in camera space, so its position, the translation
// column of its matrix, is carried to world space through the inverse of this
// frame's camera matrix; one made inside a world stays where it is. A list of
// copies whose matrices hold the world positions (plain heap, for one frame);
// placements points to the matrices. Without memory the lights stay as made.
LinkedList* place_lights(LinkedList* lights, const Matrix* camera, Matrix** placements) {
    *placements = nullptr;
    uint32_t n = 0;
    for (LinkedList* node = LinkedList_find_first(lights); node != nullptr; node = node->next) {
        ++n;
    }
    if (n == 0) {
        return lights;
    }
    Matrix* place = static_cast<Matrix*>(std::malloc(sizeof(Matrix) * n));
    if (place == nullptr) {
        return lights;
    }
    LinkedList* placed = nullptr;
    uint32_t i = 0;
    for (LinkedList* node = LinkedList_find_first(lights); node != nullptr; node = node->next) {
        const Object* light = static_cast<const Object*>(LinkedList_get(node));
        if (light == nullptr) {
            continue;
        }
        Object copy = *light;
        if (light->xform != nullptr && light->level < CONTEXT_WORLD) {
            const Point at = {light->xform->m[0][3], light->xform->m[1][3], light->xform->m[2][3]};
            Point world = at;
            InverseTransformPoint(camera, &at, &world);
            IdentityMatrix(&place[i]);
            place[i].m[0][3] = world.x;
            place[i].m[1][3] = world.y;
            place[i].m[2][3] = world.z;
            copy.xform = &place[i];
            ++i;
        }
        LinkedList* added = LinkedList_add(placed, 1, &copy, sizeof copy);
        if (added == nullptr) {
            LinkedList_free(placed);
            std::free(place);
            return lights;
        }
        placed = added;
    }
    *placements = place;
    return placed;
}

} // namespace

bool Render_projection(const OptionRecord* opt, RenderContext* ctx) {
    const float screen_width = std::fabs(opt->screen_right - opt->screen_left);
    const float screen_height = std::fabs(opt->screen_top - opt->screen_bottom);
    if (!(screen_width > 0.0f) || !(screen_height > 0.0f)) {
        Error_report(ERROR_RANGE, ERROR_ERROR, "Engine_Render(): Empty screen window!\n");
        return false;
    }
    ctx->screen_width = screen_width;
    ctx->screen_height = screen_height;
    const double fov = static_cast<double>(opt->fov);
    const float f = static_cast<float>(1.0 / std::tan(fov * 1.5707963267948966 / 180.0));
    ctx->xscale = f / screen_width;
    ctx->yscale = f / screen_height;
    return true;
}

void Engine_Render(Engine* e) {
    double timer = 0.0;
    Tic(&timer);
    const OptionRecord* opt = e->gstate.options;

    uint32_t width = 0;
    uint32_t height = 0;
    RenderContext ctx;
    std::memset(&ctx, 0, sizeof ctx);
    // nothing is drawn for options that give no picture
    if (!Render_picture_size(opt, &width, &height) || !Render_projection(opt, &ctx)) {
        return;
    }

    // several samples per pixel, or another filter than the one-pixel box,
    // take the sub-sample buffer for the filled rasteriser
    uint32_t xs = 1;
    uint32_t ys = 1;
    const bool subsampled = Render_filled() && SubSampleBuffer_wanted(opt, &xs, &ys);
    const uint64_t sub_bytes = subsampled ? SubSampleBuffer_bytes(width, height, xs, ys) : 0u;

    // refused before anything is taken or shown
    if (Render_frame_bytes(width, height) + sub_bytes > RENDER_MAX_FRAME_BYTES) {
        report_no_memory(width, height);
        return;
    }

    Image image;
    std::memset(&image, 0, sizeof image);
    const int32_t channels = opt->display_mode == RI_RGBA ? 4 : 3;
    ImageInit(&image, width, height, channels);
    if (image.pPixelBuf == nullptr) {
        report_no_memory(width, height);
        return;
    }

    ctx.image = &image;
    ctx.gstate = &e->gstate;

    // rows of samples are made as the rasterisers first write them
    SampleBuffer samples;
    if (!SampleBuffer_init(&samples, width, height)) {
        ImageFree(&image);
        report_no_memory(width, height);
        return;
    }
    ctx.samples = &samples;
    SubSampleBuffer subsamples;
    std::memset(&subsamples, 0, sizeof subsamples);
    if (subsampled) {
        if (!SubSampleBuffer_init(&subsamples, width, height, xs, ys, opt)) {
            SampleBuffer_free(&samples);
            ImageFree(&image);
            report_no_memory(width, height);
            return;
        }
        ctx.subsamples = &subsamples;
    }
    Matrix* light_places = nullptr;
    ctx.lights = place_lights(e->lights.objects, Render_camera(&ctx), &light_places);

    LinkedList* first =
        e->world.objects != nullptr ? LinkedList_find_first(e->world.objects) : nullptr;
    for (LinkedList* node = first; node != nullptr; node = node->next) {
        Object* obj = static_cast<Object*>(LinkedList_get(node));
        if (obj == nullptr) {
            continue;
        }
        if (obj->type == OBJECT_TYPE_POLYGON) {
            RenderWire_polygon(&ctx, obj);
        } else if (obj->type == OBJECT_TYPE_PATCH) {
            Render_patch(&ctx, obj);
        } else if (obj->type == OBJECT_TYPE_PATCHMESH) {
            Render_patchmesh(&ctx, obj);
        } else if (obj->type == OBJECT_TYPE_SPHERE) {
            Render_sphere(&ctx, obj);
        } else if (Object_is_quadric(obj)) {
            Render_quadric(&ctx, obj);
        }
        release_grid(obj);
    }

    // a buffer that lost rows holds a partial picture: none of it is resolved
    if (samples.failed || subsamples.failed) {
        report_no_memory(width, height);
    } else {
        SampleBuffer_resolve(&samples, &image);
        if (subsampled) {
            SubSampleBuffer_resolve(&subsamples, &image);
        }
    }
    SampleBuffer_free(&samples);
    SubSampleBuffer_free(&subsamples);
    if (light_places != nullptr) {
        LinkedList_free(ctx.lights);
        std::free(light_places);
    }

    ImageFree(&image);
    std::printf("Scene rendering time : %.2g s\n", Toc(&timer));
}
