/*
 * Builds a list of package files, each entry carrying a preview picture read from the package
 * itself. Scan collects the file names in a temporary sorted list and hands each full path to
 * AddFile, which asks the virtual AcceptEntry before it creates anything.
 */
#include "services/storage/FileList.h"

#include "services/storage/PathBuffer.h"
#include "services/storage/ResourcePack.h"

FileList* g_lastFileList = nullptr;

FileList::FileList() {
    g_lastFileList = this;
}

FileList::~FileList() {
    // Destroying an older list must not clear the pointer to a newer one.
    if (g_lastFileList == this) {
        g_lastFileList = nullptr;
    }
}

void FileList::Refresh(const char* folder) {
    Scan(folder, 0);
}

bool FileList::AcceptEntry(const char* path, int flag) {
    return true;
}

void FileList::Scan(const char* folder, int flag) {
    if (folder == nullptr) {
        return;
    }
    PathBuffer pattern;
    pattern.Format("%s*.rsp", folder);
    NamedList names;
    names.FillFromDirectory(pattern.Get(), 1, false);
    for (NamedNode* node = names.First(); node != nullptr; node = node->Next()) {
        PathBuffer path;
        path.Format("%s%s", folder, node->Name());
        AddFile(path.Get(), flag);
    }
}

FileEntry* FileList::AddFile(const char* path, int flag) {
    if (path == nullptr || !AcceptEntry(path, flag)) {
        return nullptr;
    }
    auto* entry = new FileEntry(path);
    PathBuffer file;
    file.Set(path);
    PathBuffer previewName;
    // For "Fish\Reef.rsp" the base name is "Reef" and kind 2 gives "bmp", so the entry looked up
    // is "Reef.bmp".
    previewName.SetWithKind(file.BaseName(false), 2);
    ResourcePack pack;
    if (pack.Open(path) && pack.ReadEntry(previewName.Get()) != nullptr) {
        entry->preview = pack.DropCurrentData(false);
    }
    Append(entry);
    return entry;
}
