#pragma once

// A named, heap-allocated list node. The node owns a heap copy of its name (null when unnamed)
// and counts how often it was inserted into a list.
class NamedNode {
public:
    NamedNode() = default;
    explicit NamedNode(const char* name);
    virtual ~NamedNode();
    NamedNode(const NamedNode&) = delete;
    NamedNode& operator=(const NamedNode&) = delete;

    // Replaces the name by a copy of the text (null clears it).
    virtual void SetName(const char* text);

    const char* Name() const { return name_; }
    int UseCount() const { return useCount_; }
    NamedNode* Next() const { return next_; }

private:
    friend class NamedList;

    char* name_ = nullptr;
    int useCount_ = 0;
    NamedNode* next_ = nullptr;
};

// A singly linked list of named nodes; itself a node, so lists can be named and nested. The list
// owns its nodes and destroys them through their virtual destructor. Indices are 0-based.
class NamedList : public NamedNode {
public:
    NamedList() = default;
    explicit NamedList(const char* name) : NamedNode(name) {}
    ~NamedList() override;

    int Count() const { return count_; }
    NamedNode* First() const { return first_; }

    // Each insertion adds one to the node's use count and to the list's count; null is ignored.
    void PushFront(NamedNode* node);
    void Append(NamedNode* node);
    // After "after"; first when "after" is null or the list is empty; last when it is absent.
    void InsertAfter(NamedNode* node, NamedNode* after);
    // Before "before"; last when "before" is null or absent; first when the list is empty.
    void InsertBefore(NamedNode* node, NamedNode* before);

    int IndexOf(const NamedNode* node) const;
    NamedNode* ItemAt(int index) const;
    // The first node whose first character equals the name's exactly and whose whole name
    // equals it ignoring case; null when none or the name is null.
    NamedNode* Find(const char* name) const;
    // Takes the node out of the chain without destroying it (use count unchanged).
    bool Unlink(NamedNode* node);
    // Above a use count of 2 only lowers it; otherwise unlinks and destroys the node.
    bool ReleaseNode(NamedNode* node);
    void Clear();
    // Exchanges the nodes at two positions; false when either is out of range.
    bool Swap(int i, int j);

    // New plain nodes named after the text: at the head, or before the first node whose name
    // compares greater (ascending) or smaller (descending) ignoring case, else at the end.
    NamedNode* PushFrontName(const char* name);
    NamedNode* InsertSortedAscending(const char* name);
    NamedNode* InsertSortedDescending(const char* name);

    // Empties the list and fills it with the matches of a Windows-form pattern such as
    // "Fish\\*.rsp"; a folder's name gets a trailing backslash. order > 0 sorts ascending,
    // order < 0 descending, 0 puts each further match at the head. With foldersOnly, files are
    // skipped. Nothing matching (or no such folder) leaves the list empty.
    void FillFromDirectory(const char* pattern, int order, bool foldersOnly);
    // FillFromDirectory for the folder (a trailing backslash added when missing; any length)
    // plus the pattern, without the entries ".\\" and "..\\".
    void ListFolderEntries(const char* folder, const char* pattern, int order, bool foldersOnly);

private:
    NamedNode* Previous(const NamedNode* node, bool& found) const;
    NamedNode* InsertSorted(const char* name, int direction);

    int count_ = 0;
    NamedNode* first_ = nullptr;
};
