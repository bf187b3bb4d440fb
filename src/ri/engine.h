// The engine record that every Ri call acts on, its context stack, and the
// standard variables declared by every RiBegin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/stack.h"
#include "core/var.h"
#include "ri.h"
#include "ri/gstate.h"
#include "scene/object.h"

enum ContextKind : uint32_t {
    CONTEXT_NONE = 0,
    CONTEXT_BEGIN = 1,     // level
    CONTEXT_FRAME = 2,     // level
    CONTEXT_WORLD = 3,     // level
    CONTEXT_ATTRIBUTE = 4, // block
    CONTEXT_TRANSFORM = 5, // block
};

enum : uint32_t { CONTEXT_SLOT_LEVEL = 0, CONTEXT_SLOT_BLOCK = 1 };

// Graphics-state stack tops that a Begin call saw; its End call returns the
// stacks to them.
struct SavedTops {
    Stack* option_stack;
    Stack* attribute_stack;
    Stack* xform_stack;
};

// slot[0] is the level, slot[1] the block. Each kind of block keeps its own
// saved tops, and records pushed above inherit them, so an End call finds
// those of its own Begin even when a block of another kind opened after it
// is still open.
struct ContextRecord {
    uint32_t slot[2];
    SavedTops world;
    SavedTops attribute;
    SavedTops transform;
};

struct Engine {
    FILE* rib_out; // null: no RIB text
    ContextRecord* context;
    Stack* context_stack;
    VarList declared;
    Scene world;
    Scene lights;
    GraphicsState gstate;
};

extern Engine engine;
extern Scene* pW;
extern Scene* pL;
extern GraphicsState* pG;

// The declared standard variables (the RI_P ... name globals are in ri.h).
extern Var *V_P, *V_PZ, *V_PW, *V_N, *V_NP, *V_CS, *V_OS, *V_S, *V_T, *V_ST, *V_WIDTH,
    *V_CONSTANTWIDTH;

// The standard variables every RiBegin declares, in order, with the globals
// it sets to each one's name string and variable.
struct StandardVar {
    const char* name;
    const char* vclass;
    const char* type;
    RtToken* token;
    Var** var;
};
inline constexpr int ENGINE_STANDARD_VARS = 12;
extern const StandardVar Engine_standard_vars[ENGINE_STANDARD_VARS];

// False when the heap cannot hold the context record or a standard
// variable; Engine_free then releases what was made.
bool Engine_init(Engine* e, const char* name);
void Engine_free(Engine* e);
// Engine_free whatever the level: after an Engine_init that failed.
void Engine_release(Engine* e);
// Closes the RIB file that Engine_init opened, if rib_out is still that file;
// rib_out becomes null. False when its text could not all be written.
bool Engine_rib_close(Engine* e);
// What else points into the graphics state (the retained objects): writes
// those records from refs[at] on when refs is not null, returns the index
// after the last.
using Engine_references = size_t (*)(uintptr_t* refs, size_t at);
// Releases the popped graphics-state records that no object, light, open
// block or `more` points to (at the end of each world and frame block).
void Engine_release_records(Engine* e, Engine_references more);
// Declaration names are kept to the end of the program. A harness that runs
// many jobs in one process and checks each for leaks turns noting on; from
// then on RiDeclare notes every name it makes (and those of declarations
// refused for their class or type), and Engine_release_names,
// between jobs only (after RiEnd, before the next RiBegin), releases the
// names noted and the standard names, which the next RiBegin makes anew,
// and drops the declarations made since the last job, as RiBegin would.
// False from Engine_release_names inside a job, with nothing released.
void Engine_note_names(bool on);
void Engine_note_name(char* name);
bool Engine_release_names();
uint32_t Engine_context_get(Engine* e, uint32_t slot);
// The world objects of the current level; at a world's end also the lights
// made inside that world.
void Engine_DeleteScene(Engine* e);
// Every world object, whatever level it was added at.
void Engine_DeleteWorld(Engine* e);
void Engine_context_set(Engine* e, uint32_t value, uint32_t slot);
// False, with nothing changed, when the heap cannot hold the record.
bool Engine_context_push(Engine* e);
void Engine_context_pop(Engine* e);
