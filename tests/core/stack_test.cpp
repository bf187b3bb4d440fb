// Stack of records: push copies, pop keeps popped records intact.
#include <gtest/gtest.h>

#include "core/jmalloc.h"
#include "core/stack.h"

namespace {
struct Rec {
    int a;
    float b;
    char c[8];
};
} // namespace

TEST(Stack, PushZeroFillsThenCopies) {
    const int32_t before = nmallocs;
    void* cur = nullptr;
    Stack* top = Stack_push(nullptr, &cur, sizeof(Rec));
    auto* r0 = static_cast<Rec*>(cur);
    EXPECT_EQ(top->record, cur);
    EXPECT_EQ(top->below, nullptr);
    EXPECT_EQ(top->size, sizeof(Rec));
    EXPECT_EQ(r0->a, 0);
    EXPECT_EQ(r0->b, 0.0f);
    for (char ch : r0->c)
        EXPECT_EQ(ch, 0);

    r0->a = 5;
    r0->b = 2.5f;
    Stack* top2 = Stack_push(top, &cur, sizeof(Rec));
    auto* r1 = static_cast<Rec*>(cur);
    EXPECT_NE(r1, r0);
    EXPECT_EQ(top2->below, top);
    EXPECT_EQ(r1->a, 5);
    EXPECT_EQ(r1->b, 2.5f);
    r1->a = 7;
    EXPECT_EQ(r0->a, 5);
    EXPECT_EQ(top->record, r0);

    // four tracked blocks: two nodes, two records
    EXPECT_EQ(nmallocs - before, 4);
    EXPECT_EQ(Stack_free(top2), nullptr);
    EXPECT_EQ(nmallocs, before);
}

TEST(Stack, PushOfAnotherSizeStartsFromZeros) {
    void* cur = nullptr;
    Stack* top = Stack_push(nullptr, &cur, sizeof(int));
    *static_cast<int*>(cur) = -1;
    top = Stack_push(top, &cur, sizeof(Rec));
    EXPECT_EQ(static_cast<Rec*>(cur)->a, 0);
    Stack_free(top);
}

TEST(Stack, PopKeepsPoppedRecords) {
    void* cur = nullptr;
    Stack* bottom = Stack_push(nullptr, &cur, sizeof(Rec));
    void* bottom_rec = cur;
    Stack* top = Stack_push(bottom, &cur, sizeof(Rec));
    void* top_rec = cur;
    static_cast<Rec*>(top_rec)->a = 11;

    Stack* t = Stack_pop(top, &cur);
    EXPECT_EQ(t, bottom);
    EXPECT_EQ(cur, bottom_rec);
    EXPECT_EQ(static_cast<Rec*>(top_rec)->a, 11);
    EXPECT_EQ(top->below, bottom);

    // popping the bottom leaves current on the popped record
    EXPECT_EQ(Stack_pop(bottom, &cur), nullptr);
    EXPECT_EQ(cur, bottom_rec);
    EXPECT_EQ(Stack_pop(nullptr, &cur), nullptr);
    EXPECT_EQ(cur, bottom_rec);

    // the popped top still links down to the bottom, so freeing it releases both
    Stack_free(top);
    EXPECT_EQ(Stack_free(nullptr), nullptr);
}
