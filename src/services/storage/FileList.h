#pragma once

#include "services/storage/NamedList.h"
#include "services/storage/PackBlock.h"

// One package found by a FileList: named after the package's path, with the preview picture
// (the package's entry named after its base name with the extension "bmp"), null when it has
// none. The entry owns the preview.
class FileEntry : public NamedNode {
public:
    explicit FileEntry(const char* path) : NamedNode(path) {}

    PackBlockPtr preview;
};

// The resource packages of a folder, each with its preview. Refreshing adds to what is there;
// callers clear first.
class FileList : public NamedList {
public:
    FileList();
    ~FileList() override;

    // Scan (folder, 0).
    virtual void Refresh(const char* folder);
    // Whether a package may join the list; every one may in the base list.
    virtual bool AcceptEntry(const char* path, int flag);

    // Adds the folder's "*.rsp" files (folder with a trailing backslash) in ascending name order.
    void Scan(const char* folder, int flag);
    // Appends an entry for the package when AcceptEntry allows it; the entry or null. A path
    // that does not open as a package still gets an entry, without preview.
    FileEntry* AddFile(const char* path, int flag);
};

// The file list constructed last, null once it is destroyed.
extern FileList* g_lastFileList;
