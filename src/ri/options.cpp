// Option calls. Each pushes a copy of the current OptionRecord and changes the
// copy, except RiClipping and RiPerspective, which change it in place.
#include "ri.h"
#include "ri/engine.h"
#include "ri/params.h"
#include "ri/retained.h"
#include "rib/ribgen.h"

RtVoid RiFormat(RtInt xresolution, RtInt yresolution, RtFloat pixelaspect) {
    if (!Ri_have_state())
        return;
    // The push comes before any write, so the changes land in the fresh copy and records already
    // in use keep their values. If it fails, the call is neither applied nor echoed.
    if (!GS_opt_push(pG)) {
        Ri_no_memory("RiFormat");
        return;
    }
    OptionRecord* o = pG->options;
    o->xresolution = xresolution;
    o->yresolution = yresolution;
    // Zero or a negative value keeps the pixel aspect copied from the previous record.
    if (pixelaspect > 0.0f)
        o->pixel_aspect = pixelaspect;
    // Uses the stored pixel aspect, not the argument, so a kept value counts. 640 by 480 with
    // pixel aspect 1 gives 640 * 1 / 480, about 1.333. This replaces any ratio set earlier by
    // RiFrameAspectRatio.
    o->frame_aspect =
        static_cast<float>(o->xresolution) * o->pixel_aspect / static_cast<float>(o->yresolution);
    Ribgen_Format(&engine, xresolution, yresolution, pixelaspect);
}

// Samples per pixel for the filled rasteriser; each count is rounded when the
// frame starts, at least 1.
RtVoid RiPixelSamples(RtFloat xsamples, RtFloat ysamples) {
    if (!Ri_have_state())
        return;
    if (!GS_opt_push(pG)) {
        Ri_no_memory("RiPixelSamples");
        return;
    }
    pG->options->pixel_xsamples = xsamples;
    pG->options->pixel_ysamples = ysamples;
    Ribgen_PixelSamples(&engine, xsamples, ysamples);
}

// The filter the samples are resolved through, with its widths in pixels;
// the box (or no filter) is kept as the null filter, which the renderer takes
// for the box.
RtVoid RiPixelFilter(RtFilterFunc filterfunc, RtFloat xwidth, RtFloat ywidth) {
    if (!Ri_have_state())
        return;
    if (!GS_opt_push(pG)) {
        Ri_no_memory("RiPixelFilter");
        return;
    }
    OptionRecord* o = pG->options;
    o->pixel_filter = filterfunc == RiBoxFilter ? nullptr : filterfunc;
    o->filter_xwidth = xwidth;
    o->filter_ywidth = ywidth;
    // The echo gets the caller's own function, so RiBoxFilter is passed on as such although the
    // record holds null for it.
    Ribgen_PixelFilter(&engine, filterfunc, xwidth, ywidth);
}

RtVoid RiFrameAspectRatio(RtFloat ratio) {
    if (!Ri_have_state())
        return;
    if (!GS_opt_push(pG)) {
        Ri_no_memory("RiFrameAspectRatio");
        return;
    }
    // Shares its field with RiFormat, so whichever call comes last decides. The resolution and the
    // pixel aspect are left alone.
    pG->options->frame_aspect = ratio;
    Ribgen_FrameAspectRatio(&engine, ratio);
}

RtVoid RiScreenWindow(RtFloat left, RtFloat right, RtFloat bottom, RtFloat top) {
    if (!Ri_have_state())
        return;
    if (!GS_opt_push(pG)) {
        Ri_no_memory("RiScreenWindow");
        return;
    }
    OptionRecord* o = pG->options;
    o->screen_left = left;
    o->screen_right = right;
    o->screen_bottom = bottom;
    o->screen_top = top;
    Ribgen_ScreenWindow(&engine, left, right, bottom, top);
}

RtVoid RiCropWindow(RtFloat xmin, RtFloat xmax, RtFloat ymin, RtFloat ymax) {
    if (!Ri_have_state())
        return;
    if (!GS_opt_push(pG)) {
        Ri_no_memory("RiCropWindow");
        return;
    }
    OptionRecord* o = pG->options;
    o->crop_xmin = xmin;
    o->crop_xmax = xmax;
    o->crop_ymin = ymin;
    o->crop_ymax = ymax;
    Ribgen_CropWindow(&engine, xmin, xmax, ymin, ymax);
}

RtVoid RiProjectionV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
    // The name is checked before the push, so a null one leaves the option stack untouched.
    if (!Ri_have_state() || !Ri_have_array(name, "RiProjection"))
        return;
    if (!GS_opt_push(pG)) {
        Ri_no_memory("RiProjection");
        return;
    }
    OptionRecord* o = pG->options;
    // Only the pointer is kept, and later pushes copy that pointer. The string has to stay valid
    // as long as a record holding it is used.
    o->projection = name;
    const RtInt count = Params_count(n, tokens);
    // Without a usable RI_FOV pair the angle copied from the previous record stays. If the token
    // occurs twice, the later value wins.
    for (RtInt i = 0; i < count; ++i) {
        // the very token, not an equal string
        if (tokens[i] == RI_FOV && values != nullptr && values[i] != nullptr)
            o->fov = *static_cast<const RtFloat*>(values[i]);
    }
    Ribgen_Projection(&engine, name, n, tokens, values);
}

RtVoid RiProjection(RtToken name, ...) {
    ParamList pl;
    RI_GATHER(pl, name);
    // A list that failed to gather has already been released by ParamList_gather, so returning
    // here leaks nothing.
    if (!ParamList_ok(&pl, "RiProjection"))
        return;
    RiProjectionV(name, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}

RtVoid RiDisplayV(RtString name, RtToken type, RtToken mode, RtInt n, RtToken tokens[],
                  RtPointer values[]) {
    if (!Ri_have_state())
        return;
    if (!GS_opt_push(pG)) {
        Ri_no_memory("RiDisplay");
        return;
    }
    OptionRecord* o = pG->options;
    // The three strings are held by pointer, not copied, so they must outlive the record. The
    // parameter list is not stored at all; it only reaches the echo.
    o->display_name = name;
    o->display_type = type;
    o->display_mode = mode;
    Ribgen_Display(&engine, name, type, mode, n, tokens, values);
}

RtVoid RiDisplay(RtString name, RtToken type, RtToken mode, ...) {
    ParamList pl;
    RI_GATHER(pl, mode);
    if (!ParamList_ok(&pl, "RiDisplay"))
        return;
    RiDisplayV(name, type, mode, pl.n, pl.tokens, pl.values);
    ParamList_release(&pl);
}

RtVoid RiClipping(RtFloat hither, RtFloat yon) {
    if (!Ri_have_state())
        return;
    // No record is pushed, so whatever points to the current options sees the new planes, and
    // there is no allocation that could fail.
    pG->options->clip_near = hither;
    pG->options->clip_far = yon;
    Ribgen_Clipping(&engine, hither, yon);
}

RtVoid RiPerspective(RtFloat fov) {
    if (!Ri_have_state())
        return;
    // Inside a motion block only the first sample sets the angle. Later ones are echoed and leave
    // the record as it is.
    if (Motion_later_sample()) {
        Ribgen_Perspective(&engine, fov);
        return;
    }
    pG->options->fov = fov;
    Ribgen_Perspective(&engine, fov);
}
