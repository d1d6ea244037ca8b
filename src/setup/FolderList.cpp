/*
 * Deletes a folder tree depth first, testing for links before listing anything and removing each
 * folder once its entries are gone.
 */
#include "setup/FolderList.h"

#include "platform/files/Files.h"
#include "services/storage/PathText.h"

FolderList::~FolderList() = default;

void FolderList::DeleteTree(const std::string& folder) {
    if (folder.empty()) {
        return;
    }
    std::string base = folder;
    if (!EndsWithBackslash(base.c_str())) {
        base += '\\';
    }
    if (platform::files::IsLink(base)) {
        // Without the trailing backslash the path names the link itself.
        platform::files::RemoveFile(base.substr(0, base.size() - 1));
        return;
    }
    ListFolderEntries(base.c_str(), "*", 0, false);
    for (NamedNode* entry = First(); entry != nullptr; entry = entry->Next()) {
        const std::string path = base + entry->Name();
        const bool isFolder = EndsWithBackslash(entry->Name());
        if (isFolder && !platform::files::IsLink(path)) {
            // Each level needs a list of its own, because the nested call fills and clears its
            // list while this loop is still walking.
            FolderList().DeleteTree(path);
        } else {
            // A link to a folder is listed as a folder; the link itself goes.
            platform::files::RemoveFile(isFolder ? path.substr(0, path.size() - 1) : path);
        }
    }
    Clear();
    platform::files::RemoveFolder(base);
}
