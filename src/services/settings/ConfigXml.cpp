#include "services/settings/ConfigXml.h"

#include "platform/files/Files.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/xml_oarchive.hpp>

#include <fstream>

// The archive's serializer entry points for both classes are exported from the executable, in
// this order: load Bk_color, load ConfigXml, save Bk_color, save ConfigXml.
template class __attribute__((visibility("default")))
boost::archive::detail::iserializer<boost::archive::xml_iarchive, Bk_color>;
template class __attribute__((visibility("default")))
boost::archive::detail::iserializer<boost::archive::xml_iarchive, ConfigXml>;
template class __attribute__((visibility("default")))
boost::archive::detail::oserializer<boost::archive::xml_oarchive, Bk_color>;
template class __attribute__((visibility("default")))
boost::archive::detail::oserializer<boost::archive::xml_oarchive, ConfigXml>;

void Bk_color::serializeLoad(boost::archive::xml_iarchive& archive, const unsigned int version) {
    serialize(archive, version);
}

ConfigFile::ConfigFile() : m_pImp(new ConfigXml()) {}

ConfigFile::~ConfigFile() {
    delete m_pImp;
}

bool ConfigFile::Load(const char* path) {
    if (path == nullptr) {
        return false;
    }
    std::ifstream stream(platform::files::ToNativePath(path), std::ios::binary);
    if (!stream.is_open()) {
        return false;
    }
    try {
        boost::archive::xml_iarchive archive(stream, 0);
        archive >> boost::serialization::make_nvp("m_pImp->xml", *m_pImp);
    } catch (const std::exception&) {
        stream.close();
        return false;
    }
    return true;
}

bool ConfigFile::SaveNative(const char* nativePath) const {
    if (nativePath == nullptr) {
        return false;
    }
    std::ofstream stream(nativePath, std::ios::binary | std::ios::trunc);
    if (!stream.is_open()) {
        return false;
    }
    try {
        boost::archive::xml_oarchive archive(stream, 0);
        archive << boost::serialization::make_nvp(kTopLevelName, *m_pImp);
    } catch (const std::exception&) {
        return false;
    }
    stream.flush();
    return static_cast<bool>(stream);
}
