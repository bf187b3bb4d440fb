// Motion blocks and retained objects. A motion block's calls are samples of
// one call at several times; only the first is used (there is no motion
// blur), the later ones are echoed only. An object definition collects its
// primitives in a scene of its own, relative to the coordinate system at
// RiObjectBegin; each RiObjectInstance adds copies of them to the world with
// the transformation and attributes current there.
#pragma once

#include <stddef.h>
#include <stdint.h>

// True for a later sample of a motion block: the call that asks must change
// nothing and only echo itself. Each call that may be a sample asks once.
bool Motion_later_sample();

// True between RiObjectBegin and RiObjectEnd: primitives are retained.
bool Retained_defining();

// The records of the graphics state the definitions still point to, and the
// stack tops an open definition returns to: written from refs[at] on (when
// refs is not null); returns the index after the last.
size_t Retained_references(uintptr_t* refs, size_t at);

// At RiBegin: no motion block, no object. At RiEnd: the objects are freed.
void Retained_begin_job();
void Retained_end_job();
