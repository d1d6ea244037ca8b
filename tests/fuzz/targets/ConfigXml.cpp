// The scene settings file "media\config.xml", an XML archive: any bytes load or fail, never
// ending the process.

#include "fuzz/FuzzTarget.h"
#include "services/settings/ConfigXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteScratch("config.xml", data, size);
    ConfigFile config;
    config.Load(path.c_str());
    return 0;
}
