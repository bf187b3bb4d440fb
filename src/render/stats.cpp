// Frame statistics.
#include <stdint.h>
#include <stdio.h>

#include "render/render.h"
#include "ri/engine.h"
#include "scene/object.h"

namespace {

// The decimal text of v; board printf has no 64-bit conversions to rely on.
const char* decimal64(int64_t v, char (&text)[24]) {
    uint64_t magnitude = v < 0 ? 0u - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    char* p = text + sizeof text;
    *--p = '\0';
    do {
        *--p = static_cast<char>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);
    if (v < 0)
        *--p = '-';
    return p;
}

} // namespace

void Engine_SceneInfo(Engine* e) {
    // 64 bits hold the sum of 2^32 counts of any 32-bit value, more polygons
    // than any memory this runs in can keep
    int64_t vertices = 0;
    for (LinkedList* n = LinkedList_find_first(e->world.objects); n != nullptr; n = n->next) {
        const Object* o = static_cast<const Object*>(n->data);
        if (o == nullptr)
            continue;
        printf("Time statistics for %s [%d]\n", o->type != nullptr ? o->type : "", o->id);
        printf("Dicing     : %.2g s\n", o->dice_time);
        printf("Displacing : %.2g s\n", o->displace_time);
        printf("Transform  : %.2g s\n", o->transform_time);
        printf("Shading    : %.2g s\n", o->shade_time);
        printf("Rendering  : %.2g s\n", o->render_time);
        printf("Total      : %.2g s\n", o->dice_time + o->displace_time + o->transform_time +
                                            o->shade_time + o->render_time);
        if (o->type == OBJECT_TYPE_POLYGON && o->data != nullptr)
            vertices += static_cast<const PolygonData*>(o->data)->nvertices;
    }
    printf("Frame # %d\n", e->gstate.frame);
    printf("Scene contains %d objects\n", e->world.total);
    printf("  %d lights\n", e->lights.light_count);
    printf("  %d polygons\n", e->world.polygons);
    printf("  %d patches\n", e->world.patches);
    printf("  %d patchmeshes\n", e->world.patchmeshes);
    printf("  %d spheres\n", e->world.spheres);
    printf("  %d curves\n", e->world.curves);
    // the other quadrics have a line only in a frame that holds one
    const struct {
        int32_t count;
        const char* kind;
    } quadrics[] = {
        {e->world.cylinders, "cylinders"},       {e->world.cones, "cones"},
        {e->world.disks, "disks"},               {e->world.hyperboloids, "hyperboloids"},
        {e->world.paraboloids, "paraboloids"},   {e->world.tori, "tori"},
    };
    for (const auto& q : quadrics)
        if (q.count > 0)
            printf("  %d %s\n", q.count, q.kind);
    if (vertices >= INT32_MIN && vertices <= INT32_MAX) {
        printf("  %d vertices\n", static_cast<int>(vertices));
    } else {
        char text[24];
        printf("  %s vertices\n", decimal64(vertices, text));
    }
}
