// The user settings file "UserSet": whatever it holds, loading checks the record, and a record
// that was loaded and saved loads again as the same bytes.

#include "fuzz/FuzzTarget.h"
#include "platform/files/Files.h"
#include "services/settings/UserSettings.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteScratch("UserSet", data, size);
    UserSettings loaded;
    loaded.Load(path.c_str());
    fuzz::Require(loaded.secondIdCount >= 0 && loaded.secondIdCount <= 128,
                  "the id count is within its list");
    const std::string again = fuzz::ScratchFolder() + "/UserSet2";
    const std::string againPath = platform::files::ToWindowsPath(again);
    fuzz::Require(loaded.Save(againPath.c_str()), "the record saves");
    UserSettings reloaded;
    reloaded.Load(againPath.c_str());
    fuzz::Require(std::memcmp(&loaded, &reloaded, sizeof(UserSettings)) == 0,
                  "a saved record loads as it was saved");
    return 0;
}
