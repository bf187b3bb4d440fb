#!/usr/bin/env python3
"""Writes the seed inputs of ri_calls_fuzz into fuzz/corpus/ri_calls/.

Each seed is a short call sequence in the fuzz target's encoding: records of
a length byte and that many bytes, the first the header (16 palette numbers,
then the allocation that fails), then one record per call: its byte and its
arguments (see ri_calls_fuzz.cpp for the tables the bytes index)."""
import os
import struct

F = {0: 0, 1: 1, -1: 2, 0.5: 3, 2: 4, 3: 5, 5: 6, 10: 7, 20: 8, 45: 9, 90: 10, 360: 11,
     -360: 12, 0.001: 13, 1.33: 14, -0.5: 15,
     # the hostile numbers: 224 + 7 + their index in the second table
     1e-30: 232, 1e30: 233, 1e38: 234, -1e38: 235, 'max': 236, 'min': 237, 'denorm': 238,
     'inf': 239, '-inf': 240, 'nan': 241}
I = {0: 0, 1: 1, 2: 2, 3: 3, 4: 4, 5: 5, 7: 6, 10: 7, 12: 8, 16: 9, -1: 10, -2: 11, -4: 12,
     'INT_MIN': 13, 'INT_MAX': 14, 46341: 15, 1001: 16, 65536: 17, -20000: 18, 8192: 19,
     8200: 20, 640: 21, 100000: 22}
TOK = {'P': 0, 'Cs': 1, 'N': 2, 'st': 3, 'null': 15}
RATE = {4: 0, 8: 1, 20: 2, 1000: 3, -1: 4, 'nan': 5, 'inf': 6}


def f(v):
    if v in F:
        return [F[v]]
    return [224] + list(struct.pack('>f', v))


def i(v):
    if v in I:
        return [I[v]]
    return [224] + list(struct.pack('>i', v))


def pairs(*tokens):
    out = [len(tokens)]
    for t in tokens:
        out += [TOK[t], 0]
    return out


def R(call):
    """One call's record."""
    return [call]


BEGIN = R([0, 2])          # RIB text to /dev/null
BEGIN_STDERR = R([0, 0])
END = R([1])
FRAME = lambda n: R([2] + i(n))
FRAME_END = R([3])
WORLD = R([4])
WORLD_END = R([5])
ATTR, ATTR_END, XF, XF_END = R([6]), R([7]), R([8]), R([9])
def FORMAT_SMALL(x, y, a): return R([10, 1, x + 1, y + 1] + f(a))
def FORMAT(x, y, a): return R([10, 0] + i(x) + i(y) + f(a))
def ASPECT(a): return R([11] + f(a))
def RATE_(r): return R([19, RATE[r]])
def TRANSLATE(x, y, z): return R([25] + f(x) + f(y) + f(z))
def ROTATE(a, x, y, z): return R([27] + f(a) + f(x) + f(y) + f(z))
def SPHERE(r, z0, z1, t, *toks): return R([31] + f(r) + f(z0) + f(z1) + f(t) + pairs(*toks) + [1])
def PATCH(bicubic, *toks): return R([32, 1 if bicubic else 0] + pairs(*toks))
def MESH(bicubic, nu, uper, nv, vper, *toks):
    return R([33, 1 if bicubic else 0] + i(nu) + [0 if uper else 1] + i(nv) + [0 if vper else 1]
             + pairs(*toks) + [1])
def POLY(n, *toks): return R([34] + i(n) + pairs(*toks))
def POINTS_POLYS(npolys, counts, indices, *toks):
    return R([35, npolys + 2] + [c + 2 for c in counts] + [x + 1 for x in indices] + [2]
             + pairs(*toks))
def CURVES(n, counts, *toks):
    return R([36, 6, n + 2] + [c + 2 for c in counts] + [1] + pairs(*toks) + [2])
def LIGHT(*toks): return R([37, 7] + pairs(*toks))
ILLUMINATE = R([38, 0] + i(1))
def DECLARE(name, decl): return R([40, name, decl])
def MATRIX(*vals): return R([23] + sum((f(v) for v in vals), []) + [1])

# the quadrics: 0 cylinder, 1 cone, 2 disk, 3 hyperboloid, 4 paraboloid, 5 torus
def QUADRIC(which, a, p1=(0, 0, 0), p2=(1, 1, 1), *toks):
    return R([49, which] + sum((f(v) for v in a), []) + sum((f(v) for v in p1 + p2), [])
             + pairs(*toks) + [1])
def GENERAL_POLY(loops, *toks):
    counts = loops + [0] * (8 - len(loops))
    return R([50, len(loops) + 2] + [c + 2 for c in counts] + [2] + pairs(*toks))
def POINTS_GENERAL(loops, verts, indices, *toks):
    loops = loops + [0] * (4 - len(loops))
    verts = verts + [0] * (16 - len(verts))
    indices = indices + [0] * (128 - len(indices))
    return R([51, 4 + 2] + [c + 2 for c in loops] + [c + 2 for c in verts]
             + [x + 1 for x in indices] + [3] + pairs(*toks))
def PIXEL_SAMPLES(x, y): return R([52] + f(x) + f(y))
# filters: 0 box, 1 triangle, 2 catmull-rom, 3 gaussian, 4 sinc
def PIXEL_FILTER(which, x, y): return R([53, which] + f(x) + f(y))
# an unsupported call with a parameter list (0 RiOption ... 11 RiMakeTexture)
def UNSUPPORTED_LIST(which, *toks): return R([55, which, 0, 4] + pairs(*toks))
# an unsupported call of numbers (0 RiShutter ... 15 RiColorSamples)
def UNSUPPORTED(which): return R([56, which] + f(0) + f(1) + f(2) + f(0.5) + f(1) + f(1) + [0, 3])

# points, the geometry nothing here implements and the variadic forms
# (0 RiPoints ... 9 the options), each with small counts
def MORE_GEOMETRY(which): return R([59, which, 0] + [3] * 48)

# the header: the palette, and no allocation failing
HEADER = f(0) + f(1) + f(-1) + f(0.5) + f(2) + f(5) + f(10) + f(3) + f(1) * 8 + [0]
# the same palette, the heap running out after 72 allocations (a fault byte of
# 131 picks the wide range): a small world then ends with no memory, popping
# the records its begin pushed
HEADER_HEAP_OUT = HEADER[:-1] + [131] + list(struct.pack('>I', 72))

eight = [4] * 8
sixty_four = list(range(64))
seeds = {
    'demo': BEGIN + DECLARE(3, 0) + RATE_(20) + FORMAT_SMALL(40, 30, -1) + LIGHT() + ILLUMINATE
    + FRAME(0) + WORLD + ROTATE(45, 0, 1, 0) + TRANSLATE(0, 0, 5)
    + MESH(True, 12, True, 10, False, 'P') + TRANSLATE(0, 0.5, 0) + SPHERE(0.5, -0.5, 0.5, 360)
    + WORLD_END + FRAME_END + END,
    'large-pictures': BEGIN + ASPECT(0.001) + WORLD + WORLD_END + FORMAT(8200, 8192, 1)
    + WORLD + WORLD_END + FORMAT(8192, 8192, 1) + WORLD + WORLD_END + END,
    'mesh-counts': BEGIN + WORLD + MESH(False, 'INT_MIN', False, 2, False)
    + MESH(False, -2, False, -2, False, 'P') + MESH(False, -20000, False, -20000, False, 'P')
    + MESH(False, 46341, False, 46341, False) + MESH(True, 'INT_MIN', True, 4, False)
    + MESH(True, 1001, False, 1001, False) + WORLD_END + END,
    'vertex-total': BEGIN + WORLD + POLY('INT_MAX') + POLY(1, 'P') + POLY('INT_MIN')
    + WORLD_END + END,
    'nesting': END + XF_END + WORLD_END + BEGIN + BEGIN + FRAME(1) + FRAME(2) + WORLD + FRAME(3)
    + ATTR + XF_END + XF + ATTR_END + WORLD + FRAME_END + FRAME_END + ATTR_END + END + END
    + BEGIN_STDERR + END,
    'shapes': BEGIN + FORMAT_SMALL(32, 32, 1) + WORLD + TRANSLATE(0, 0, 5)
    + POINTS_POLYS(2, [3, 3, 0, 0, 0, 0, 0, 0], sixty_four, 'P')
    + CURVES(2, eight, 'P', 'Cs') + PATCH(True, 'P', 'Cs') + PATCH(False, 'P')
    + POLY(4, 'P', 'Cs') + SPHERE(1, -1, 1, 360, 'Cs') + ATTR + RATE_('nan') + SPHERE(1, 0, 0, 90)
    + ATTR_END + WORLD_END + END,
    # blocks opened around a world block and closed inside it
    'misnested': BEGIN + ATTR + WORLD + SPHERE(1, -1, 1, 360) + ATTR_END + XF + WORLD
    + POLY(3, 'P') + XF_END + WORLD + WORLD_END + END,
    # hostile geometry under a NaN rate, which gives one micropolygon: every
    # stage sees NaN and infinite positions, but cheaply (with a usable rate,
    # or a negative one over a negative coverage, such objects dice at the
    # largest counts)
    'hostile-floats': BEGIN + FORMAT_SMALL(16, 16, 'nan') + WORLD + RATE_('nan')
    + MATRIX('nan', 0, 0, 0, 0, 'inf', 0, 0, 0, 0, 1e38, 0, 0, 0, 0, 1) + SPHERE('inf', 'nan', 1, 360)
    + TRANSLATE(0, 0, 1e-30) + SPHERE(1e38, -1e38, 1e38, 'max') + PATCH(False, 'P')
    + POLY(3, 'P') + WORLD_END + ASPECT('nan') + WORLD + WORLD_END + END,
    'quadrics': BEGIN + FORMAT_SMALL(32, 24, 1) + PIXEL_SAMPLES(2, 2) + PIXEL_FILTER(3, 2, 2)
    + WORLD + TRANSLATE(0, 0, 5)
    + QUADRIC(0, [1, -1, 1, 360, 0], (0, 0, 0), (1, 1, 1), 'Cs')
    + QUADRIC(1, [1, 0.5, 360, 0, 0]) + QUADRIC(2, [0, 1, 360, 0, 0])
    + QUADRIC(3, [360, 0, 0, 0, 0], (1, 0, -1), (0, 1, 1)) + QUADRIC(4, [1, 0, 1, 360, 0])
    + QUADRIC(5, [1, 0.5, 0, 360, 360]) + WORLD_END + END,
    'general-polygons': BEGIN + FORMAT_SMALL(32, 24, 1) + WORLD + TRANSLATE(0, 0, 5)
    + GENERAL_POLY([4, 3], 'P') + GENERAL_POLY([3], 'P', 'Cs')
    + POINTS_GENERAL([1, 2, 1, 0], [4, 4, 3, 3], list(range(14)), 'P') + WORLD_END + END,
    'unsupported': BEGIN + sum((UNSUPPORTED_LIST(w, 'P') for w in range(12)), [])
    + sum((UNSUPPORTED(w) for w in range(16)), []) + END,
    # a variable declared a string ("bogus", "uniform string") in RiOption's
    # and RiPoints' parameter lists: its values are strings, echoed quoted
    'string-values': BEGIN + DECLARE(4, 0) + R([55, 0, 0, 4, 1, 16, 4, 0])
    + R([59, 0, 1, 16, 4, 0]) + END,
    'more-geometry': BEGIN + WORLD + sum((MORE_GEOMETRY(w) for w in range(10)), []) + WORLD_END
    + END,
}
# inputs with a header of their own
headed = {
    'world-end-heap': (HEADER_HEAP_OUT, BEGIN + FORMAT_SMALL(32, 24, 1) + RATE_(4) + WORLD
                       + SPHERE(1, -1, 1, 360) + WORLD_END + END),
}

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, 'corpus', 'ri_calls')
os.makedirs(out, exist_ok=True)
for name, (header, calls) in ({k: (HEADER, c) for k, c in seeds.items()} | headed).items():
    with open(os.path.join(out, name), 'wb') as fh:
        data = []
        for rec in [header] + calls:
            data += [len(rec)] + rec
        fh.write(bytes(data))
