#!/usr/bin/env python3
"""Writes the seed inputs of emu_program_fuzz, emu_image_fuzz and monitor_fuzz
into fuzz/corpus/<name>/.

emu_program: an options byte (the low four bits: the poll at which the debug
key arrives, 0 never; the high four: bytes the serial receiver offers), then
big-endian words placed from the reset address. emu_image: small ELF
executables (one loadable segment, a symbol table naming ImageFree). monitor:
the keys typed on console 0, each run of the program between stops taking one
byte for its length. Inputs that once showed a fault (invalidate_all_loop,
stale_load_at_fetch_error, fetch_error_after_blocks) are kept beside the seeds,
not written here."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
R = {n: i for i, n in enumerate(
    'zero at v0 v1 a0 a1 a2 a3 t0 t1 t2 t3 t4 t5 t6 t7 '
    's0 s1 s2 s3 s4 s5 s6 s7 t8 t9 k0 k1 gp sp fp ra'.split())}


def i_type(op, rs, rt, imm):
    return op << 26 | R[rs] << 21 | R[rt] << 16 | (imm & 0xffff)


def r_type(fn, rs='zero', rt='zero', rd='zero', sa=0):
    return R[rs] << 21 | R[rt] << 16 | R[rd] << 11 | sa << 6 | fn


def lui(rt, imm): return i_type(0x0f, 'zero', rt, imm)
def ori(rt, rs, imm): return i_type(0x0d, rs, rt, imm)
def addiu(rt, rs, imm): return i_type(0x09, rs, rt, imm)
def lw(rt, off, base): return i_type(0x23, base, rt, off)
def lb(rt, off, base): return i_type(0x20, base, rt, off)
def lh(rt, off, base): return i_type(0x21, base, rt, off)
def sw(rt, off, base): return i_type(0x2b, base, rt, off)
def sb(rt, off, base): return i_type(0x28, base, rt, off)
def lwl(rt, off, base): return i_type(0x22, base, rt, off)
def swr(rt, off, base): return i_type(0x2e, base, rt, off)
def beq(rs, rt, off): return i_type(0x04, rs, rt, off)
def bne(rs, rt, off): return i_type(0x05, rs, rt, off)
def mtc0(rt, rd): return 0x10 << 26 | 4 << 21 | R[rt] << 16 | rd << 11
def mfc0(rt, rd): return 0x10 << 26 | R[rt] << 16 | rd << 11
def cop0(fn): return 0x10 << 26 | 1 << 25 | fn
def jr(rs): return r_type(0x08, rs=rs)
def jalr(rs): return r_type(0x09, rs=rs, rd='ra')
def add(rd, rs, rt): return r_type(0x20, rs, rt, rd)
def div(rs, rt): return r_type(0x1a, rs, rt)
def mflo(rd): return r_type(0x12, rd=rd)


NOP = 0
SYSCALL = 0x0000000c
BREAK = 0x0000000d
RFE = cop0(0x10)
HALT = [beq('zero', 'zero', 0xffff), NOP]  # b . ; nop


def li32(reg, value):
    return [lui(reg, value >> 16), ori(reg, reg, value & 0xffff)]


def words(ws):
    return b''.join(struct.pack('>I', w & 0xffffffff) for w in ws)


def at_vector(main, handler):
    """main from the reset address, handler at the exception vector 0x80."""
    main = list(main)
    assert len(main) <= 32
    return main + [NOP] * (32 - len(main)) + list(handler)


# the handler: skip the faulting instruction (EPC + 4) and return with rfe
SKIP = [mfc0('k0', 14), addiu('k0', 'k0', 4), jr('k0'), RFE]

PROGRAMS = {
    # device registers, the holes between and after them, unmapped space
    'devices': at_vector(
        li32('t0', 0xa0010000) + [lw('t1', 4, 't0'), sw('t1', 0, 't0'), lb('t2', 1, 't0')] +
        li32('t0', 0xa0020000) + [lw('t1', 0, 't0'), sw('t1', 0, 't0')] +
        li32('t0', 0xa0040000) + [lw('t1', 0, 't0'), sw('t1', 0, 't0')] +
        li32('t0', 0x20000000) + [lw('t1', 0, 't0'), sb('t1', 3, 't0')] +
        [lui('a0', 0)] + HALT, SKIP),
    # every exception the handler can step over
    'exceptions': at_vector(
        li32('t0', 0x7fffffff) + [addiu('t1', 'zero', 1), add('t2', 't0', 't1'),
                                  lw('t1', 1, 't0'), lh('t1', 3, 'zero'), SYSCALL, BREAK,
                                  0x4c000000, 0x7c000000, div('t0', 'zero'), mflo('v0'),
                                  lui('a0', 0)] + HALT, SKIP),
    # the cache: isolate it, invalidate lines and all, and run on
    'cache': at_vector(
        [mfc0('t0', 12)] + li32('t1', 0x00010000) + [ori('t1', 't1', 0), mtc0('t1', 12),
                                                    sw('zero', 0, 'zero'), mtc0('t0', 12)] +
        li32('t2', 0x40000000) + [mtc0('t2', 31), cop0(0x20), cop0(0x21), cop0(0x22),
                                  cop0(0x23), lui('a0', 0)] + HALT, SKIP),
    # a store that rewrites the instruction after it, unaligned words
    'selfmod': at_vector(
        li32('t0', 0x40000000) + li32('t1', addiu('a0', 'zero', 7)) +
        [sw('t1', 0x14 + 8, 't0'), NOP, NOP, lwl('t2', 1, 't0'), swr('t2', 2, 't0'),
         addiu('a0', 'zero', 1)] + HALT, SKIP),
    # the serial receiver: wait for a byte, echo it, until the debug key
    'serial': li32('t0', 0xa0010000) + [lw('t1', 4, 't0'), NOP, NOP,
                                        beq('zero', 'zero', 0xfffc), NOP],
    # interrupts on: the debug key is taken and returned from
    'interrupt': at_vector(
        li32('t0', 0x0000ff01) + [mtc0('t0', 12), beq('zero', 'zero', 0xffff), NOP], SKIP),
    # a software interrupt: Cause bit 8 set with its mask bit and IEc on; the
    # handler clears it and returns
    'software_interrupt': at_vector(
        li32('t0', 0x00000101) + [mtc0('t0', 12), addiu('t1', 'zero', 0x100), mtc0('t1', 13),
                                  NOP, lui('a0', 0)] + HALT,
        [mtc0('zero', 13), mfc0('k0', 14), jr('k0'), RFE]),
    # partial words and halfwords in the device window, the frame-buffer
    # registers pointed at memory and shown
    'partial': at_vector(
        li32('t0', 0xa0030000) + li32('t1', 0x40010000) +
        [sw('t1', 0x18, 't0'), addiu('t2', 'zero', 2), sw('t2', 0, 't0'), lwl('t3', 0x15, 't0'),
         swr('t3', 0x6, 't0'), lh('t3', 0x16, 't0'), sb('t2', 0x4, 't0'), lui('a0', 0)] + HALT,
        SKIP),
}
OPTIONS = {'serial': 0x52, 'interrupt': 0x03}


def elf(code, entry_offset=0, image_free=None, vaddr=0x40000000, memsz_extra=0):
    """A board executable: one segment with code at vaddr, and a symbol table
    (ImageFree at image_free when given)."""
    ehdr_size, phdr_size, shdr_size = 52, 32, 40
    code_off = ehdr_size + phdr_size
    strtab = b'\0_start\0ImageFree\0'
    syms = [(0, 0, 0, 0, 0, 0), (1, vaddr + entry_offset, 0, 0x12, 0, 1)]
    if image_free is not None:
        syms.append((8, vaddr + image_free, 0, 0x12, 0, 1))
    symtab = b''.join(struct.pack('>IIIBBH', *s) for s in syms)
    sym_off = code_off + len(code)
    str_off = sym_off + len(symtab)
    sh_off = str_off + len(strtab)
    sh_off += (-sh_off) % 4
    ehdr = (b'\x7fELF' + bytes([1, 2, 1]) + bytes(9) +
            struct.pack('>HHIIIIIHHHHHH', 2, 8, 1, vaddr + entry_offset, ehdr_size, sh_off,
                        0, ehdr_size, phdr_size, 1, shdr_size, 3, 0))
    phdr = struct.pack('>IIIIIIII', 1, code_off, vaddr, vaddr, len(code),
                       len(code) + memsz_extra, 7, 4)
    body = ehdr + phdr + code + symtab + strtab
    body += bytes(sh_off - len(body))
    shdrs = (bytes(shdr_size) +
             struct.pack('>IIIIIIIIII', 0, 2, 0, 0, sym_off, len(symtab), 2, 1, 4, 16) +
             struct.pack('>IIIIIIIIII', 0, 3, 0, 0, str_off, len(strtab), 0, 0, 1, 0))
    return body + shdrs


def hello():
    text = b'hi\n'
    ws = li32('t0', 0xa0010000)
    for ch in text:
        ws += [addiu('t1', 'zero', ch), sw('t1', 0, 't0')]
    return ws + [lui('a0', 0)] + HALT


def frames():
    # a store at 0x40010000, shown; ImageFree (at word 32) is called between frames
    ws = li32('t0', 0xa0030000) + li32('t1', 0x40010000) + [
        sw('t1', 0x18, 't0'), addiu('t2', 'zero', 2), sw('t2', 0, 't0'),
        0x0c000000 | ((0x40000080 >> 2) & 0x3ffffff), NOP,  # jal ImageFree
        sw('t1', 0x18, 't0'), lui('a0', 0)] + HALT
    ws += [NOP] * (32 - len(ws))
    return ws + [jr('ra'), NOP]


IMAGES = {
    'hello': elf(words(hello())),
    'frames': elf(words(frames()), image_free=0x80),
    'exceptions': elf(words(PROGRAMS['exceptions'])),
    'bss': elf(words(hello()), memsz_extra=0x1000),
    'entry_late': elf(words([NOP] * 4 + hello()), entry_offset=16),
}

# console input: b (address), g, s, P; each program run then takes one byte
MONITOR = {
    'go': b'g\x10',
    'step': b's\x00s\x00s\x00s\x00g\x00',
    'breakpoint': b'b40001014\ng\x20g\x20g\x00',
    'return': b'b40001040\ng\x10P\x10s\x04g\x00',
    'full': b''.join(b'b%08x\n' % (0x40001000 + 4 * i) for i in range(18)) + b'g\x08' * 6,
    'refused': b'b\nb 0x3ffffffc\nb40001002\nbffffffffff\nb 0x0\ng\x01',
    'debug_key': b'g\xfes\x01s\xfe' + b'b40001028\ns\x02P\x02g',
    'anywhere': (b'g\xff\x00\x00\x00\x00g\xff\xa0\x01\x00\x00s\xff\x40\x00\x10\x02'
                 b's\xff\x7f\xff\xff\xfcP\xff\x60\x00\x00\x00sg'),
}


def write(name, seeds):
    folder = os.path.join(HERE, 'corpus', name)
    os.makedirs(folder, exist_ok=True)
    for seed, data in seeds.items():
        with open(os.path.join(folder, seed), 'wb') as out:
            out.write(data)


write('emu_program', {n: bytes([OPTIONS.get(n, 0)]) + words(p) for n, p in PROGRAMS.items()})
write('emu_image', IMAGES)
write('monitor', MONITOR)
