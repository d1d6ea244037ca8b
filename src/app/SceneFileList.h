#pragma once

#include "services/storage/FileList.h"

// The sand or rock packages of one scenery folder that the settings window offers. A package
// joins the list only when it opens as a resource package; folders are always accepted.
class SceneFileList : public FileList {
public:
    // flag is non-zero for a folder. A file is accepted when the path with the extension "rsp"
    // exists and opens as a package.
    bool AcceptEntry(const char* path, int flag) override;
    // Adds the packages of the program folder plus "Scene\\Sand\\" (Refresh adds to what is
    // there; callers clear first).
    void RefreshDefault();
};

extern SceneFileList g_sandFileList;
extern SceneFileList g_rockFileList;
