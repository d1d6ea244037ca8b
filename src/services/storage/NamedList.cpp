/*
 * Keeps heap nodes in a singly linked chain and fills such a chain from directory matches.
 * PushFront, Append and InsertAfter do the actual linking and raise both the node's use count and
 * the list's count; the sorted and "before" insertions end in one of them. Lookups by position or
 * neighbour walk from the head, since nodes have no back link. A node has a single next link, so
 * it can stand at one place in one chain at a time.
 */
#include "services/storage/NamedList.h"

#include "platform/files/Files.h"
#include "services/storage/PathText.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

// During construction the virtual call reaches NamedNode's own SetName, even for a derived node.
// name_ is already null by then, so the delete[] in it does nothing.
NamedNode::NamedNode(const char* name) {
    SetName(name);
}

NamedNode::~NamedNode() {
    delete[] name_;
}

void NamedNode::SetName(const char* text) {
    delete[] name_;
    name_ = nullptr;
    if (text != nullptr) {
        const size_t length = std::strlen(text);
        name_ = new char[length + 1];
        std::memcpy(name_, text, length + 1);
    }
}

NamedList::~NamedList() {
    Clear();
}

void NamedList::PushFront(NamedNode* node) {
    if (node == nullptr) {
        return;
    }
    node->next_ = first_;
    first_ = node;
    ++node->useCount_;
    ++count_;
}

void NamedList::Append(NamedNode* node) {
    if (node == nullptr) {
        return;
    }
    // Cleared because the node becomes the tail, and the walks stop at a null link.
    node->next_ = nullptr;
    if (first_ == nullptr) {
        first_ = node;
    } else {
        NamedNode* last = first_;
        while (last->next_ != nullptr) {
            last = last->next_;
        }
        last->next_ = node;
    }
    ++node->useCount_;
    ++count_;
}

void NamedList::InsertAfter(NamedNode* node, NamedNode* after) {
    if (node == nullptr) {
        return;
    }
    if (after == nullptr || first_ == nullptr) {
        PushFront(node);
        return;
    }
    // Checks that "after" belongs to this list; linking behind a foreign node would put the new
    // one in another chain while this list counted it.
    if (IndexOf(after) < 0) {
        Append(node);
        return;
    }
    node->next_ = after->next_;
    after->next_ = node;
    ++node->useCount_;
    ++count_;
}

void NamedList::InsertBefore(NamedNode* node, NamedNode* before) {
    if (node == nullptr) {
        return;
    }
    if (first_ == nullptr || before == first_) {
        PushFront(node);
        return;
    }
    bool found = false;
    NamedNode* previous = (before == nullptr) ? nullptr : Previous(before, found);
    if (!found) {
        Append(node);
        return;
    }
    // previous cannot be null here: "before" was found and is not the head, so InsertAfter does
    // not fall into its put-first case.
    InsertAfter(node, previous);
}

// Null comes back both for the head, which has no predecessor, and for a node that is not in the
// list; found tells the two apart.
NamedNode* NamedList::Previous(const NamedNode* node, bool& found) const {
    found = false;
    NamedNode* previous = nullptr;
    for (NamedNode* item = first_; item != nullptr; item = item->next_) {
        if (item == node) {
            found = true;
            return previous;
        }
        previous = item;
    }
    return nullptr;
}

int NamedList::IndexOf(const NamedNode* node) const {
    if (node == nullptr) {
        return -1;
    }
    int index = 0;
    for (const NamedNode* item = first_; item != nullptr; item = item->next_, ++index) {
        if (item == node) {
            return index;
        }
    }
    return -1;
}

NamedNode* NamedList::ItemAt(int index) const {
    if (index < 0 || index >= count_) {
        return nullptr;
    }
    NamedNode* item = first_;
    while (index-- > 0 && item != nullptr) {
        item = item->next_;
    }
    return item;
}

NamedNode* NamedList::Find(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    for (NamedNode* item = first_; item != nullptr; item = item->next_) {
        // The first character is compared with its case, the rest without: "REEF" finds "Reef",
        // "reef" does not.
        if (item->name_ != nullptr && item->name_[0] == name[0] &&
            strcasecmp(item->name_, name) == 0) {
            return item;
        }
    }
    return nullptr;
}

bool NamedList::Unlink(NamedNode* node) {
    if (node == nullptr) {
        return false;
    }
    bool found = false;
    NamedNode* previous = Previous(node, found);
    if (!found) {
        return false;
    }
    if (previous == nullptr) {
        first_ = node->next_;
    } else {
        previous->next_ = node->next_;
    }
    node->next_ = nullptr;
    --count_;
    return true;
}

bool NamedList::ReleaseNode(NamedNode* node) {
    if (node == nullptr || first_ == nullptr) {
        return false;
    }
    if (IndexOf(node) < 0) {
        return false;
    }
    // At a count of 3 the node stays in the chain and drops to 2; the next release destroys it.
    if (node->useCount_ > 2) {
        --node->useCount_;
        return true;
    }
    Unlink(node);
    delete node;
    return true;
}

// Destroys the nodes whatever their use count, so pointers to them kept elsewhere are dead
// afterwards. The next link is read before its node is deleted.
void NamedList::Clear() {
    NamedNode* item = first_;
    while (item != nullptr) {
        NamedNode* next = item->next_;
        delete item;
        item = next;
    }
    first_ = nullptr;
    count_ = 0;
}

bool NamedList::Swap(int i, int j) {
    if (i < 0 || j < 0 || i >= count_ || j >= count_) {
        return false;
    }
    if (i == j) {
        return true;
    }
    // With i below j, b has a predecessor, so beforeB needs no null check.
    if (i > j) {
        const int t = i;
        i = j;
        j = t;
    }
    NamedNode* a = ItemAt(i);
    NamedNode* b = ItemAt(j);
    NamedNode* beforeA = (i == 0) ? nullptr : ItemAt(i - 1);
    NamedNode* beforeB = ItemAt(j - 1);
    // Saved now because b->next_ is overwritten before a takes over this link.
    NamedNode* afterB = b->next_;
    if (beforeA == nullptr) {
        first_ = b;
    } else {
        beforeA->next_ = b;
    }
    // Here a->next_ is b itself, so the general case would link b to itself. In the general case,
    // swapping 0 and 2 in A B C D links C to B, B to A and A to D.
    if (beforeB == a) {
        // Neighbours.
        b->next_ = a;
    } else {
        b->next_ = a->next_;
        beforeB->next_ = a;
    }
    a->next_ = afterB;
    return true;
}

NamedNode* NamedList::PushFrontName(const char* name) {
    auto* node = new NamedNode(name);
    PushFront(node);
    return node;
}

NamedNode* NamedList::InsertSorted(const char* name, int direction) {
    auto* node = new NamedNode(name);
    for (NamedNode* item = first_; item != nullptr; item = item->next_) {
        const int order =
            strcasecmp(item->name_ != nullptr ? item->name_ : "", name != nullptr ? name : "");
        // The comparison is strict, so a name equal to existing ones goes behind them. Ascending,
        // "B" passes "a" and stops before "c". A null name sorts as empty text.
        if ((direction > 0 && order > 0) || (direction < 0 && order < 0)) {
            InsertBefore(node, item);
            return node;
        }
    }
    Append(node);
    return node;
}

NamedNode* NamedList::InsertSortedAscending(const char* name) {
    return InsertSorted(name, 1);
}

NamedNode* NamedList::InsertSortedDescending(const char* name) {
    return InsertSorted(name, -1);
}

void NamedList::ListFolderEntries(const char* folder, const char* pattern, int order,
                                  bool foldersOnly) {
    std::string full = folder != nullptr ? folder : "";
    if (!EndsWithBackslash(full.c_str())) {
        full += '\\';
    }
    full += pattern != nullptr ? pattern : "";
    FillFromDirectory(full.c_str(), order, foldersOnly);
    for (const char* dots : {".\\", "..\\"}) {
        // Freshly filled nodes have a use count of 1, so ReleaseNode destroys the match at once
        // and the loop ends.
        while (NamedNode* node = Find(dots)) {
            ReleaseNode(node);
        }
    }
}

void NamedList::FillFromDirectory(const char* pattern, int order, bool foldersOnly) {
    Clear();
    std::vector<platform::files::DirEntry> entries;
    if (pattern == nullptr || !platform::files::FindFiles(pattern, entries)) {
        return;
    }
    bool first = true;
    for (const platform::files::DirEntry& entry : entries) {
        if (foldersOnly && !entry.isDirectory) {
            first = false;
            continue;
        }
        const std::string name = entry.isDirectory ? entry.name + "\\" : entry.name;
        // The first match can go straight to the head of the empty list. With order 0 the others
        // do too, so matches a, b, c end up as c, b, a.
        if (first || order == 0) {
            PushFrontName(name.c_str());
        } else if (order > 0) {
            InsertSortedAscending(name.c_str());
        } else {
            InsertSortedDescending(name.c_str());
        }
        first = false;
    }
}
