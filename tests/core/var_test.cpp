// Variables and variable lists: declarations, lookups, values, release.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/jmalloc.h"
#include "core/var.h"

namespace {

// A name global in the manner of the standard variables.
const char* const NAME_P = "P";

// Gives each test an empty list and releases it afterwards. A test that deletes nodes must leave
// list on a live node or null, because TearDown() frees through it.
class VarListTest : public testing::Test {
  protected:
    void SetUp() override { VarListInit(&list); }
    // Also runs on lists that a test has already emptied, so freeing a null list has to work.
    void TearDown() override { VarListFree(&list); }
    VarList list = nullptr;
};

// Returns the text written to stderr and passes the variable through out, so one call shows both
// the message and the result.
std::string declare_err(VarList* list, const char* name, const char* cls, const char* type,
                        Var** out) {
    testing::internal::CaptureStderr();
    *out = VarListDeclare(list, name, cls, type);
    return testing::internal::GetCapturedStderr();
}

} // namespace

TEST(VarList, InitEmpties) {
    // The list starts on a stack node, so initialising must only overwrite the pointer: releasing
    // what it found would free memory that was never allocated.
    LinkedList node{};
    VarList l = &node;
    VarListInit(&l);
    EXPECT_EQ(l, nullptr);
}

TEST(VarTables, ClassesTypesAndSizes) {
    const char* classes[] = {"vertex", "uniform", "varying", "constant"};
    // The tables run in parallel, and each entry's enum value equals its index.
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(VAR_CLASSES[i], classes[i]);
        EXPECT_EQ(VAR_ECLASSES[i], i);
    }
    // Only the null name marks the end. The 0 in the enum table is also the value of the first
    // class, so it cannot serve as an end mark; the type tables below end the same way.
    EXPECT_EQ(VAR_CLASSES[4], nullptr);
    EXPECT_EQ(VAR_ECLASSES[4], 0);

    struct {
        const char* name;
        uint32_t size;
    } types[] = {{"float", 4},   {"point", 12},  {"color", 12},  {"string", 1}, {"integer", 4},
                 {"vector", 12}, {"normal", 12}, {"matrix", 64}, {"hpoint", 12}};
    for (int i = 0; i < 9; ++i) {
        EXPECT_STREQ(VAR_TYPES[i], types[i].name);
        EXPECT_EQ(VAR_SIZES[i], types[i].size) << types[i].name;
        EXPECT_EQ(VAR_ETYPES[i], i);
    }
    EXPECT_EQ(VAR_TYPES[9], nullptr);
    EXPECT_EQ(VAR_SIZES[9], 0u);
    EXPECT_EQ(VAR_ETYPES[9], 0);
}

TEST_F(VarListTest, DeclareFillsTheRecordFromTheTables) {
    const char name[] = "Ka";
    // Class and type are matched ignoring case. The record then points at the table's own strings,
    // so v->class_ reads "uniform" and can be compared by address.
    Var* v = VarListDeclare(&list, name, "Uniform", "FLOAT");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(static_cast<Var*>(LinkedList_get(list)), v);
    EXPECT_STREQ(v->class_, "uniform");
    EXPECT_EQ(v->class_, VAR_CLASSES[1]);
    EXPECT_STREQ(v->type, "float");
    EXPECT_EQ(v->type, VAR_TYPES[0]);
    EXPECT_EQ(v->elem_size, 4u);
    EXPECT_EQ(v->etype, VAR_TYPE_FLOAT);
    EXPECT_EQ(v->eclass, VAR_CLASS_UNIFORM);
    EXPECT_EQ(v->data, nullptr);
    EXPECT_EQ(v->count, 0u);
    EXPECT_STREQ(v->name, "Ka");
    // The name is copied, so the caller's buffer may go away after the declaration.
    EXPECT_NE(v->name, name);

    struct {
        const char* type;
        uint32_t size;
        int32_t etype;
    } cases[] = {{"hpoint", 12, VAR_TYPE_HPOINT},
                 {"matrix", 64, VAR_TYPE_MATRIX},
                 {"string", 1, VAR_TYPE_STRING},
                 {"normal", 12, VAR_TYPE_NORMAL}};
    for (const auto& c : cases) {
        // The type name doubles as variable name, which keeps the names distinct; a repeated one
        // would be refused.
        Var* w = VarListDeclare(&list, c.type, "varying", c.type);
        ASSERT_NE(w, nullptr) << c.type;
        EXPECT_EQ(w->elem_size, c.size) << c.type;
        EXPECT_EQ(w->etype, c.etype) << c.type;
        EXPECT_EQ(w->eclass, VAR_CLASS_VARYING);
    }
}

TEST_F(VarListTest, DeclareErrorsAreMessagesWithoutLineEnd) {
    Var* v = nullptr;
    // Empty text means that the declaration succeeded without a message.
    EXPECT_EQ(declare_err(&list, NAME_P, "vertex", "point", &v), "");
    ASSERT_NE(v, nullptr);

    const int32_t before = nmallocs;
    EXPECT_EQ(declare_err(&list, "P", "vertex", "point", &v),
              "Variable \"P\" is already declared!");
    EXPECT_EQ(v, nullptr);
    // Duplicates are found ignoring case, whatever the class and type, so "p" collides with "P".
    EXPECT_EQ(declare_err(&list, "p", "varying", "float", &v),
              "Variable \"p\" is already declared!");
    EXPECT_EQ(v, nullptr);
    // refused before the name is copied
    EXPECT_EQ(nmallocs, before);

    EXPECT_EQ(declare_err(&list, "Q", "facevarying", "float", &v),
              "Unknown class \"facevarying\" for variable!");
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(declare_err(&list, "R", "uniform", "float[2]", &v),
              "Unknown type \"float[2]\" for variable!");
    EXPECT_EQ(v, nullptr);
    // the two name copies of the failed declarations stay allocated
    EXPECT_EQ(nmallocs - before, 2);
    EXPECT_EQ(VarListFindByName(&list, "Q"), nullptr);
    EXPECT_EQ(VarListFindByName(&list, "R"), nullptr);
    // list is the last node, so finding it first as well proves that the failed declarations added
    // no node.
    EXPECT_EQ(LinkedList_find_first(list), list);
}

TEST_F(VarListTest, FindByPointerThenIgnoringCase) {
    // "p" comes first and matches ignoring case; the later record holds the
    // global's very pointer, so only the identity pass can pick it
    Var* pdecl = VarListDeclare(&list, "p", "vertex", "point");
    // A hand-made record whose name is the very pointer NAME_P. Adding it keeps that pointer,
    // whereas VarListDeclare() would copy the text and lose the identity.
    Var byptr{};
    byptr.name = const_cast<char*>(NAME_P);
    Var* pglob = VarListAdd(&list, &byptr);
    ASSERT_NE(pdecl, nullptr);

    EXPECT_EQ(VarListFindByName(&list, NAME_P), pglob);
    // a different string object with the same text falls to the second pass
    char text[] = "P";
    // A char array is sure to have its own address. A literal "P" could be merged with NAME_P by
    // the compiler and then match by identity after all.
    EXPECT_EQ(VarListFindByName(&list, text), pdecl);
    EXPECT_EQ(VarListFindByName(&list, "nothere"), nullptr);

    VarList empty = nullptr;
    EXPECT_EQ(VarListFindByName(&empty, "P"), nullptr);
    EXPECT_EQ(VarGetByName(&empty, "P"), nullptr);
}

TEST_F(VarListTest, SetReusesSameCountAndReplacesOtherwise) {
    Var* v = VarListDeclare(&list, "P", "vertex", "point");
    const int32_t before = nmallocs;
    // Without a source the array is zero-filled: 5 points of 12 bytes give the 60 bytes checked
    // below.
    auto* a = static_cast<unsigned char*>(VarSet(v, nullptr, 5));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(v->count, 5u);
    EXPECT_EQ(v->data, a);
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(a[i], 0) << i;
    EXPECT_EQ(VarGetByName(&list, "p"), a);
    EXPECT_EQ(VarGet(v), a);
    EXPECT_EQ(VarGet(nullptr), nullptr);

    float src[15];
    for (int i = 0; i < 15; ++i)
        src[i] = static_cast<float>(i);
    // The count is still 5, so the same array is filled again. Pointers from earlier calls stay
    // valid and no block is added.
    EXPECT_EQ(VarSet(v, src, 5), a);
    EXPECT_EQ(std::memcmp(a, src, sizeof src), 0);
    EXPECT_EQ(nmallocs - before, 1);

    float src6[18] = {};
    src6[17] = 9.0f;
    // A count of 6 needs a new array, so the earlier pointer a must not be used from here on.
    // Index 17 is the last of 6 * 3 floats.
    auto* b = static_cast<float*>(VarSet(v, src6, 6));
    EXPECT_EQ(v->count, 6u);
    EXPECT_EQ(b[17], 9.0f);
    // the old array was released, one array remains
    EXPECT_EQ(nmallocs - before, 1);

    // n = 0 changes nothing
    EXPECT_EQ(VarSet(v, src, 0), nullptr);
    EXPECT_EQ(VarAlloc(v, 0), nullptr);
    EXPECT_EQ(v->data, b);
    EXPECT_EQ(v->count, 6u);
}

TEST_F(VarListTest, AddCopiesTheDeclarationSharingItsName) {
    VarList decls = nullptr;
    Var* d = VarListDeclare(&decls, "Cs", "varying", "color");
    testing::internal::CaptureStderr();
    // The record is copied, but the name, type and class pointers are shared. Sharing the name
    // lets a declaration find its copy by identity later.
    Var* c = VarListAdd(&list, d);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, d);
    EXPECT_EQ(c->name, d->name);
    EXPECT_EQ(c->type, d->type);
    EXPECT_EQ(c->class_, d->class_);
    EXPECT_EQ(c->data, nullptr);
    EXPECT_EQ(c->elem_size, 12u);
    EXPECT_EQ(static_cast<Var*>(LinkedList_get(list)), c);

    // the copy's values are its own
    VarSet(c, nullptr, 2);
    EXPECT_EQ(d->data, nullptr);

    // a variable with values is added all the same, after a warning
    testing::internal::CaptureStderr();
    // Here c already has values, and the copy takes over its data pointer, so two lists now refer
    // to one array.
    Var* c2 = VarListAdd(&decls, c);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "VarListAdd(): Variable \"Cs\" is not empty!\n");
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(c2->data, c->data);
    c2->data = nullptr; // shares c's array; release it once through `list`
    VarListFree(&decls);
    EXPECT_EQ(decls, nullptr);
}

TEST_F(VarListTest, DeleteByIdentityAndByName) {
    Var* a = VarListDeclare(&list, "a", "uniform", "float");
    Var* b = VarListDeclare(&list, "b", "uniform", "float");
    Var* c = VarListDeclare(&list, "c", "uniform", "float");
    ASSERT_TRUE(a && b && c);
    // Gives b one counted block. Deleting b then lowers nmallocs by exactly 1: the values are
    // released, while the name copy stays allocated.
    VarSet(b, nullptr, 3);
    const int32_t before = nmallocs;

    LinkedList* first = LinkedList_find_first(list);
    // middle: the successor
    LinkedList* r = VarListDel(&list, b);
    EXPECT_EQ(r, list);
    EXPECT_EQ(nmallocs - before, -1);
    EXPECT_EQ(first->next, list);

    // a record with another name object of the same text is not found by identity
    Var other{};
    char text[] = "c";
    other.name = text;
    // Deletion by record compares name pointers, not text, so this equal "c" finds nothing and the
    // list stays as it was.
    EXPECT_EQ(VarListDel(&list, &other), nullptr);
    EXPECT_EQ(VarListDelByName(&list, "zz"), nullptr);

    // the last node: the predecessor, which the caller stores as the handle
    list = VarListDelByName(&list, "C");
    EXPECT_EQ(list, first);
    EXPECT_EQ(static_cast<Var*>(LinkedList_get(list))->name[0], 'a');
    EXPECT_EQ(list->next, nullptr);
}

TEST_F(VarListTest, DeleteReleasesTheListsOwnValues) {
    VarList decls = nullptr;
    Var* d = VarListDeclare(&decls, "Os", "varying", "color");
    Var* c = VarListAdd(&list, d);
    VarSet(c, nullptr, 4);
    const int32_t before = nmallocs;
    // deleting through the declaration, which shares the name but has no values
    list = VarListDel(&list, d);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(nmallocs - before, -1);
    VarListFree(&decls);
}

TEST_F(VarListTest, FreeReleasesValuesNotNames) {
    Var* a = VarListDeclare(&list, "a", "varying", "point");
    Var* b = VarListDeclare(&list, "b", "varying", "float");
    VarSet(a, nullptr, 4);
    VarSet(b, nullptr, 4);
    const int32_t before = nmallocs;
    VarListFree(&list);
    EXPECT_EQ(list, nullptr);
    // Two value arrays are released, one for a and one for b. Had the two name copies gone as
    // well, the difference would be -4.
    EXPECT_EQ(nmallocs - before, -2);
}

TEST_F(VarListTest, PrintShowsEveryVariable) {
    Var* a = VarListDeclare(&list, "Kd", "Uniform", "float");
    VarListDeclare(&list, "P", "varying", "point");
    VarSet(a, nullptr, 1);
    testing::internal::CaptureStdout();
    // Variables print in order of declaration. The class given as "Uniform" appears in the table's
    // spelling, and P, which was never set, shows 0 values.
    VarListPrint(&list);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nVariable \"Kd\":\n\tClass: \"uniform\"\n\tType: \"float\"\n"
              "\tValue size: 4\n\tNum. values: 1\n"
              "\nVariable \"P\":\n\tClass: \"varying\"\n\tType: \"point\"\n"
              "\tValue size: 12\n\tNum. values: 0\n");
}
