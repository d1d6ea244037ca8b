/*
 * Checks the linked list of named nodes that counts how often each node was inserted. The tests
 * build short lists, change them through insertion, swapping, unlinking, sorting or a directory
 * scan, and compare the order of names by walking from the first node. Nodes are created with new
 * and handed to the list, while nodes on the stack serve only as outsiders that must never be
 * inserted or released.
 */
#include "services/storage/NamedList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::TempFolder;

std::vector<std::string> Names(const NamedList& list) {
    std::vector<std::string> names;
    for (NamedNode* node = list.First(); node != nullptr; node = node->Next()) {
        // A node may have no name, and a std::string must not be built from a null pointer.
        names.push_back(node->Name() != nullptr ? node->Name() : "(null)");
    }
    return names;
}

void Fill(NamedList& list, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        list.Append(new NamedNode(name));
    }
}

TEST(NamedListTest, InsertionsAndCounts) {
    NamedList list;
    auto* b = new NamedNode("b");
    list.Append(b);
    list.PushFront(new NamedNode("a"));
    list.InsertAfter(new NamedNode("c"), b);
    list.InsertBefore(new NamedNode("b0"), b);
    NamedNode outsider("x");
    // An anchor that is not in the list puts the new node at the end; the null anchor on the next
    // line puts it at the front.
    list.InsertBefore(new NamedNode("end"), &outsider);
    list.InsertAfter(new NamedNode("head"), nullptr);
    list.Append(nullptr);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"head", "a", "b0", "b", "c", "end"}));
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(b->UseCount(), 1);
    EXPECT_EQ(list.IndexOf(b), 3);
    EXPECT_EQ(list.IndexOf(&outsider), -1);
    EXPECT_EQ(list.ItemAt(3), b);
    EXPECT_EQ(list.ItemAt(6), nullptr);
    EXPECT_EQ(list.ItemAt(-1), nullptr);
}

TEST(NamedListTest, FindComparesTheFirstLetterExactly) {
    NamedList list;
    Fill(list, {"SAND.RSP", "rock.rsp"});
    // The nameless node must neither disturb a search that walks past it nor count as a match for
    // a null name.
    list.Append(new NamedNode(nullptr));
    EXPECT_EQ(list.Find("Sand.rsp"), list.ItemAt(0));
    EXPECT_EQ(list.Find("sand.rsp"), nullptr);
    EXPECT_EQ(list.Find("rOCK.RSP"), list.ItemAt(1));
    EXPECT_EQ(list.Find(nullptr), nullptr);
}

TEST(NamedListTest, SwapExchangesAnyTwoPositions) {
    struct Case {
        int i;
        int j;
        std::vector<std::string> result;
    };
    // Covers neighbours in both orders, nodes with one between them, both ends at once and a
    // position with itself, since each relinks different neighbours.
    const Case cases[] = {
        {3, 1, {"0", "3", "2", "1", "4"}}, {1, 2, {"0", "2", "1", "3", "4"}},
        {0, 4, {"4", "1", "2", "3", "0"}}, {4, 3, {"0", "1", "2", "4", "3"}},
        {2, 2, {"0", "1", "2", "3", "4"}},
    };
    for (const Case& c : cases) {
        NamedList list;
        Fill(list, {"0", "1", "2", "3", "4"});
        EXPECT_TRUE(list.Swap(c.i, c.j));
        EXPECT_EQ(Names(list), c.result) << c.i << "," << c.j;
        EXPECT_EQ(list.Count(), 5);
    }
    NamedList list;
    Fill(list, {"0", "1"});
    EXPECT_FALSE(list.Swap(0, 2));
    EXPECT_FALSE(list.Swap(-1, 0));
}

TEST(NamedListTest, UnlinkAndRelease) {
    NamedList list;
    Fill(list, {"a", "b", "c"});
    NamedNode* b = list.ItemAt(1);
    ASSERT_TRUE(list.Unlink(b));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(b->Next(), nullptr);
    // Unlinking does not free the node, so the pointer stays usable and a second attempt simply
    // finds nothing to remove.
    EXPECT_FALSE(list.Unlink(b));
    // A node inserted three times is only released once its count drops to 2.
    list.Append(b);
    list.Unlink(b);
    list.Append(b);
    // Unlink leaves the count alone, so three insertions give 3 although b is in the list only
    // once.
    EXPECT_EQ(b->UseCount(), 3);
    EXPECT_TRUE(list.ReleaseNode(b));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(b->UseCount(), 2);
    // At a count of 2 the node leaves the list, whereas the call before, at 3, only lowered the
    // count. The test does not touch b after this.
    EXPECT_TRUE(list.ReleaseNode(b));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(list.ReleaseNode(nullptr));
    NamedNode outsider("o");
    EXPECT_FALSE(list.ReleaseNode(&outsider));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.ReleaseNode(&outsider));
}

TEST(NamedListTest, SortedInsertionsIgnoreCase) {
    NamedList list;
    for (const char* name : {"b", "C", "a"}) {
        list.InsertSortedAscending(name);
    }
    // Plain byte order would put "C" before "a", so this result needs a comparison that ignores
    // case.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b", "C"}));
    NamedList down;
    for (const char* name : {"b", "C", "a"}) {
        down.InsertSortedDescending(name);
    }
    EXPECT_EQ(Names(down), (std::vector<std::string>{"C", "b", "a"}));
}

TEST(NamedListTest, FillFromDirectory) {
    TempFolder folder;
    // Written out of order so that creation order cannot pass for sorting.
    for (const char* name : {"b", "c", "a"}) {
        folder.Write(name, "x");
    }
    std::filesystem::create_directory(folder.Native("Sub"));
    struct Case {
        int order;
        bool foldersOnly;
        std::vector<std::string> names;
    };
    // Order 1 sorts upwards and -1 downwards; 0 expects the same sequence as -1 for these names.
    // Folders carry a trailing backslash, which tells them from files.
    const Case cases[] = {
        {1, false, {"a", "b", "c", "Sub\\"}},
        {-1, false, {"Sub\\", "c", "b", "a"}},
        {0, false, {"Sub\\", "c", "b", "a"}},
        {1, true, {"Sub\\"}},
    };
    for (const Case& c : cases) {
        NamedList list;
        // This entry must be gone afterwards, which shows that filling replaces the contents and
        // does not add to them.
        list.PushFrontName("stale");
        list.FillFromDirectory((folder.Windows() + "*").c_str(), c.order, c.foldersOnly);
        EXPECT_EQ(Names(list), c.names) << c.order << " " << c.foldersOnly;
    }
    NamedList list;
    list.PushFrontName("stale");
    // The folder does not exist, yet the old entry is still removed and the list ends up empty.
    list.FillFromDirectory((folder.Windows() + "none\\*").c_str(), 1, false);
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
