// Linked list: adding, walking, putting, inserting and deleting nodes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/linkedlist.h"

namespace {

struct Rec {
    int a, b, c;
};
// The tests pass the literal 12 as record size, so padding or a wider int must stop the build.
static_assert(sizeof(Rec) == 12);

// Reads only the first int of the record, so it also works on a node whose data has shrunk to 4
// bytes, as in the put test.
int rec_a(LinkedList* n) {
    return static_cast<Rec*>(LinkedList_get(n))->a;
}

} // namespace

TEST(LinkedList, AddCopiesTheRecord) {
    Rec x{1, 2, 3};
    LinkedList* n = LinkedList_add(nullptr, 1, &x, 12);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->prev, nullptr);
    EXPECT_EQ(n->next, nullptr);
    EXPECT_EQ(n->size, 12u);
    EXPECT_NE(n->data, &x);
    EXPECT_EQ(std::memcmp(n->data, &x, 12), 0);
    // Changing the source afterwards must not show in the node, which holds its own copy.
    x.a = 99;
    EXPECT_EQ(rec_a(n), 1);
    EXPECT_EQ(LinkedList_free(n), nullptr);
}

TEST(LinkedList, AddWithoutSourceOrSize) {
    // Without a source the data block is zero-filled. With size 0 the node exists but has no data,
    // and with count 0 no node is made at all.
    LinkedList* n = LinkedList_add(nullptr, 1, nullptr, 8);
    ASSERT_NE(n->data, nullptr);
    const char zeros[8] = {};
    EXPECT_EQ(std::memcmp(n->data, zeros, 8), 0);
    LinkedList_free(n);

    n = LinkedList_add(nullptr, 1, nullptr, 0);
    EXPECT_EQ(n->data, nullptr);
    EXPECT_EQ(n->size, 0u);
    LinkedList_free(n);

    EXPECT_EQ(LinkedList_add(nullptr, 0, nullptr, 4), nullptr);
}

TEST(LinkedList, HandleIsTheLastNodeAndWalkKeepsOrder) {
    LinkedList* h = nullptr;
    for (int i = 1; i <= 3; ++i) {
        Rec r{i, 0, 0};
        // Adding returns the new last node, so the caller has to store the result as its handle
        // each time.
        h = LinkedList_add(h, 1, &r, sizeof r);
    }
    EXPECT_EQ(rec_a(h), 3);
    EXPECT_EQ(LinkedList_find_last(LinkedList_find_first(h)), h);
    LinkedList* first = LinkedList_find_first(h);
    EXPECT_EQ(rec_a(first), 1);
    int expect = 1;
    for (LinkedList* n = first; n != nullptr; n = n->next)
        EXPECT_EQ(rec_a(n), expect++);
    // Three nodes visited take expect from 1 to 4; a walk that stopped early would leave it lower.
    EXPECT_EQ(expect, 4);
    EXPECT_EQ(LinkedList_find_first(nullptr), nullptr);
    EXPECT_EQ(LinkedList_find_last(nullptr), nullptr);
    LinkedList_free(h->prev); // any node of the list
}

TEST(LinkedList, PutRefusesALargerSize) {
    Rec x{1, 2, 3};
    LinkedList* n = LinkedList_add(nullptr, 1, &x, sizeof x);
    // 24 bytes do not fit the 12 of the node, so the put is refused: the node comes back with its
    // size and data unchanged.
    Rec big[2] = {{7, 7, 7}, {7, 7, 7}};
    EXPECT_EQ(LinkedList_put(n, big, sizeof big), n);
    EXPECT_EQ(n->size, 12u);
    EXPECT_EQ(std::memcmp(n->data, &x, 12), 0);

    int y = 42;
    // A smaller value is accepted, and the recorded size drops from 12 to 4.
    LinkedList_put(n, &y, sizeof y);
    EXPECT_EQ(n->size, 4u);
    EXPECT_EQ(rec_a(n), 42);
    LinkedList_free(n);
}

TEST(LinkedList, DeleteReturnsSuccessorElsePredecessor) {
    Rec r1{1, 0, 0}, r2{2, 0, 0}, r3{3, 0, 0};
    LinkedList* h = LinkedList_add(nullptr, 1, &r1, 12);
    h = LinkedList_add(h, 1, &r2, 12);
    h = LinkedList_add(h, 1, &r3, 12);

    // middle node: its successor, relinked to the first
    LinkedList* first = LinkedList_find_first(h);
    // The deleted node is released, so the returned neighbour is what the caller can go on with.
    LinkedList* next = LinkedList_del(first->next);
    EXPECT_EQ(next, h);
    EXPECT_EQ(first->next, h);
    EXPECT_EQ(h->prev, first);

    // last node: its predecessor, now the last
    LinkedList* pred = LinkedList_del(h);
    EXPECT_EQ(pred, first);
    EXPECT_EQ(first->next, nullptr);

    // only node: null
    EXPECT_EQ(LinkedList_del(first), nullptr);
    EXPECT_EQ(LinkedList_del(nullptr), nullptr);
}

TEST(LinkedList, InsertBeforeANode) {
    Rec r1{1, 0, 0}, r2{2, 0, 0}, r0{0, 0, 0};
    LinkedList* h = LinkedList_add(nullptr, 1, &r1, 12);
    h = LinkedList_add(h, 1, &r2, 12);
    // Without a node to insert before, nothing is added.
    EXPECT_EQ(LinkedList_ins(nullptr, 1, &r0, 12), nullptr);

    // before the first node: becomes the first
    LinkedList* first = LinkedList_find_first(h);
    LinkedList* n0 = LinkedList_ins(first, 1, &r0, 12);
    EXPECT_EQ(LinkedList_find_first(h), n0);
    EXPECT_EQ(n0->prev, nullptr);
    EXPECT_EQ(n0->next, first);

    // before the last node: between the two
    Rec r15{15, 0, 0};
    // h is still the last node after this, so it remains valid as the list's handle.
    LinkedList* n15 = LinkedList_ins(h, 1, &r15, 12);
    EXPECT_EQ(n15->prev, first);
    EXPECT_EQ(first->next, n15);
    EXPECT_EQ(h->prev, n15);

    int order[4] = {};
    int k = 0;
    // The k < 4 limit keeps a wrongly linked, longer list from writing past order.
    for (LinkedList* n = LinkedList_find_first(h); n != nullptr && k < 4; n = n->next)
        order[k++] = rec_a(n);
    EXPECT_EQ(k, 4);
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(order[1], 1);
    EXPECT_EQ(order[2], 15);
    EXPECT_EQ(order[3], 2);
    LinkedList_free(h);
}

TEST(LinkedList, AppendManyNodesSlicesOneDataBlock) {
    // Unlike LinkedList_add(), this returns the first of the new nodes. Their data are slices of
    // one 12-byte block, at offsets 0, 4 and 8.
    LinkedList* first = LinkedList_append(nullptr, 3, 4);
    ASSERT_NE(first, nullptr);
    LinkedList* n1 = first->next;
    LinkedList* n2 = n1->next;
    EXPECT_EQ(n2->next, nullptr);
    EXPECT_EQ(n2->prev, n1);
    EXPECT_EQ(static_cast<char*>(n1->data), static_cast<char*>(first->data) + 4);
    EXPECT_EQ(static_cast<char*>(n2->data), static_cast<char*>(first->data) + 8);
    EXPECT_EQ(n2->size, 4u);
    // the nodes share two blocks and cannot be deleted one by one
    std::free(first->data);
    std::free(first);
}
