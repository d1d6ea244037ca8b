#pragma once

#include "services/storage/NamedList.h"

#include <string>

// The entries of one folder, as NamedList::ListFolderEntries names them (folders with a trailing
// backslash); one list per level while a folder tree is deleted.
class FolderList : public NamedList {
public:
    FolderList() = default;
    ~FolderList() override;

    // Deletes the folder (Windows form, any length) with everything in it, innermost first. A
    // symbolic link is removed itself and never followed, also when it is the folder given.
    // Nothing for an empty path; failures to delete are not reported.
    void DeleteTree(const std::string& folder);
};
