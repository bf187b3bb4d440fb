// Binary search tree: insertion order, checks, removal and destruction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/bintree.h"

namespace {

// Inserts in list order, so the list decides the shape of the tree. Each node's data is a copy of
// its own key, which lets tests see whether key and data move together. An empty list gives null.
BintreeNode* build(std::initializer_list<double> keys) {
    BintreeNode* root = nullptr;
    for (double k : keys)
        root = node_insert(root, k, &k, sizeof k);
    return root;
}

std::string printed(const BintreeNode* root) {
    testing::internal::CaptureStdout();
    bintree_print(root);
    return testing::internal::GetCapturedStdout();
}

// Valid only for nodes whose data holds a double, such as those from build().
double data_of(const BintreeNode* n) {
    double d = 0.0;
    std::memcpy(&d, n->data, sizeof d);
    return d;
}

} // namespace

// The second 3 goes left at 5 and left again at the first 3, which makes the tree three levels
// deep.
TEST(Bintree, InsertPutsEqualKeysLeft) {
    BintreeNode* root = build({5, 3, 8, 3});
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->key, 5.0);
    EXPECT_EQ(root->parent, nullptr);
    ASSERT_NE(root->left, nullptr);
    EXPECT_EQ(root->left->key, 3.0);
    ASSERT_NE(root->left->left, nullptr);
    EXPECT_EQ(root->left->left->key, 3.0);
    EXPECT_EQ(root->left->left->parent, root->left);
    EXPECT_EQ(root->left->right, nullptr);
    EXPECT_EQ(root->right->key, 8.0);
    EXPECT_EQ(data_of(root->right), 8.0);

    EXPECT_EQ(printed(root), "3 3 5 8 ");
    EXPECT_EQ(bintree_size(root), 4);
    EXPECT_EQ(bintree_maxdepth(root), 3);
    EXPECT_EQ(bintree_minvalue(root), 3.0);
    EXPECT_EQ(bintree_maxvalue(root), 8.0);
    EXPECT_EQ(bintree_GetNodeMin(root), root->left->left);
    EXPECT_EQ(bintree_GetNodeMax(root), root->right);
    EXPECT_EQ(bintree_GetLeafMin(root), root->left->left);
    EXPECT_EQ(bintree_GetLeafMax(root), root->right);
    // GetParent() climbs to the top of the tree: from the lower 3 it gives 5, not the 3 directly
    // above.
    EXPECT_EQ(GetParent(root->left->left), root);
    EXPECT_EQ(node_lookup(root->left), root->left);
    EXPECT_EQ(bintree_isBST(root), 1);
    EXPECT_EQ(bintree_isBSTUtil(root, -1e9, 1e9), 1);
    EXPECT_EQ(bintree_destroy(root), 0);
}

TEST(Bintree, EmptyTree) {
    EXPECT_EQ(bintree_size(nullptr), 0);
    EXPECT_EQ(bintree_maxdepth(nullptr), 0);
    EXPECT_EQ(printed(nullptr), "");
    EXPECT_EQ(bintree_isBST(nullptr), 1);
    // An empty tree passes whatever the range, even one as narrow as 0 to 0.
    EXPECT_EQ(bintree_isBSTUtil(nullptr, 0, 0), 1);
    EXPECT_EQ(bintree_GetNodeMin(nullptr), nullptr);
    EXPECT_EQ(bintree_GetNodeMax(nullptr), nullptr);
    EXPECT_EQ(bintree_GetLeafMin(nullptr), nullptr);
    EXPECT_EQ(bintree_GetLeafMax(nullptr), nullptr);
    EXPECT_EQ(GetParent(nullptr), nullptr);
    EXPECT_EQ(node_remove(nullptr), nullptr);
    EXPECT_EQ(bintree_destroy(nullptr), 0);
    // no key to read: NaN rather than a read through null
    EXPECT_TRUE(std::isnan(bintree_minvalue(nullptr)));
    EXPECT_TRUE(std::isnan(bintree_maxvalue(nullptr)));
}

TEST(Bintree, NodeInitData) {
    int x = 7;
    // With size 0 no data block is made, even though a source is given.
    BintreeNode* a = node_init(nullptr, 1.0, &x, 0);
    EXPECT_EQ(a->data, nullptr);
    EXPECT_EQ(a->left, nullptr);
    EXPECT_EQ(a->right, nullptr);
    BintreeNode* b = node_init(a, 2.0, &x, sizeof x);
    EXPECT_EQ(b->parent, a);
    ASSERT_NE(b->data, nullptr);
    EXPECT_NE(b->data, &x);
    EXPECT_EQ(*static_cast<int*>(b->data), 7);
    // The reverse case: a size without a source gives a zero-filled block.
    BintreeNode* c = node_init(nullptr, 3.0, nullptr, 4);
    ASSERT_NE(c->data, nullptr);
    EXPECT_EQ(*static_cast<int*>(c->data), 0);
    EXPECT_EQ(node_remove(c), nullptr);
    // b names a as parent without being linked to it: a stays the root
    EXPECT_EQ(node_remove(b), a);
    EXPECT_EQ(node_remove(a), nullptr);
}

TEST(Bintree, ChecksDisagreeOnAFractionalRightChild) {
    // 5.5 lies right of 5 in proper order, so the plain check accepts the tree. The ranged check
    // refuses it, as a lower bound of 5 + 1 = 6 on the right side would.
    BintreeNode* root = build({5, 3, 5.5});
    EXPECT_EQ(bintree_isBST(root), 1);
    EXPECT_EQ(bintree_isBSTUtil(root, -1e9, 1e9), 0);
    bintree_destroy(root);

    // a hand-broken tree fails both
    root = build({5, 3, 8});
    root->left->key = 6;
    EXPECT_EQ(bintree_isBST(root), 0);
    EXPECT_EQ(bintree_isBSTUtil(root, -1e9, 1e9), 0);
    // The left key is restored first, so that only the right side is wrong in the next check.
    root->left->key = 3;
    // Equal keys belong on the left, so a 5 to the right of 5 counts as broken order.
    root->right->key = 5;
    EXPECT_EQ(bintree_isBST(root), 0);
    bintree_destroy(root);
}

TEST(Bintree, RemoveLeafAndSingleChildCases) {
    BintreeNode* root = build({5, 3, 8});
    // Removal returns the root of what remains, so callers must take the result as their new root.
    // It stays the same here and changes below, when the root itself goes.
    EXPECT_EQ(node_remove(root->right), root);
    EXPECT_EQ(root->right, nullptr);
    // only the left child: 3 becomes the root
    BintreeNode* three = root->left;
    BintreeNode* r = node_remove(root);
    EXPECT_EQ(r, three);
    EXPECT_EQ(three->parent, nullptr);
    EXPECT_EQ(node_remove(three), nullptr);

    // a one-child node in the middle: its child takes its place
    root = build({5, 3, 1, 8});
    BintreeNode* one = root->left->left;
    EXPECT_EQ(node_remove(root->left), root);
    EXPECT_EQ(root->left, one);
    EXPECT_EQ(one->parent, root);
    EXPECT_EQ(printed(root), "1 5 8 ");
    bintree_destroy(root);
}

// Each root is replaced by the largest key of its left subtree. In the third tree that is 6, which
// has a left child 5 of its own; 5 must be hung back under 4 or it would be lost, and the expected
// output still lists it.
TEST(Bintree, RemoveWithTwoChildrenKeepsOrder) {
    struct Case {
        std::initializer_list<double> keys;
        std::string before, after;
    };
    // the root of each tree has two children; in the last one a left-first leaf
    // (2) would break the ordering where the largest left key (4) does not
    const Case cases[] = {
        {{5, 3, 8}, "3 5 8 ", "3 8 "},
        {{5, 3, 8, 3}, "3 3 5 8 ", "3 3 8 "},
        {{10, 4, 15, 2, 6, 5, 12}, "2 4 5 6 10 12 15 ", "2 4 5 6 12 15 "},
        {{5, 3, 8, 2, 4}, "2 3 4 5 8 ", "2 3 4 8 "},
    };
    for (const Case& c : cases) {
        BintreeNode* root = build(c.keys);
        // Read before the removal, which overwrites the root's key and may release the node that
        // held this one.
        const double largest_left = bintree_maxvalue(root->left);
        ASSERT_EQ(printed(root), c.before);
        BintreeNode* r = node_remove(root);
        // the node stays in place, taking over the key and the data of the moved node
        EXPECT_EQ(r, root);
        EXPECT_EQ(root->key, largest_left);
        // The data must move along with the key; a key moved alone would leave the old root's
        // value here.
        EXPECT_EQ(data_of(root), largest_left);
        EXPECT_EQ(printed(r), c.after);
        EXPECT_EQ(bintree_isBST(r), 1) << c.before;
        EXPECT_EQ(bintree_size(r), static_cast<int>(c.keys.size()) - 1);
        EXPECT_EQ(bintree_destroy(r), 0);
    }
}

TEST(Bintree, DestroyRemovesEveryNode) {
    BintreeNode* root = build({2, 1, 3});
    EXPECT_EQ(bintree_destroy(root), 0);
    // Eight nodes on four levels, with 0 the deepest, so destruction has to deal with leaves, full
    // nodes and a node with a single child.
    root = build({4, 2, 6, 1, 3, 5, 7, 0});
    EXPECT_EQ(bintree_destroy(root), 0);
}
