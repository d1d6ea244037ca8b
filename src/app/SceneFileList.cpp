/*
 * Accepts a scenery file only when its sibling "rsp" package opens; the opened pack serves the
 * test alone.
 */
#include "app/SceneFileList.h"

#include "services/storage/PathBuffer.h"
#include "services/storage/ProgramFolders.h"
#include "services/storage/ResourcePack.h"

SceneFileList g_sandFileList;
SceneFileList g_rockFileList;

bool SceneFileList::AcceptEntry(const char* path, int flag) {
    if (flag != 0) {
        return true;
    }
    PathBuffer package;
    package.Set(path);
    package.ReplaceExtension("rsp");
    if (!package.Exists()) {
        return false;
    }
    ResourcePack pack;
    return pack.Open(package.Get());
}

void SceneFileList::RefreshDefault() {
    PathBuffer folder;
    // The format adds no separator after the program folder, so that string must already end in
    // one.
    folder.Format("%sScene\\Sand\\", g_programFolder.Get());
    Refresh(folder.Get());
}
