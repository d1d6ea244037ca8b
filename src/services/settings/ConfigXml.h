#pragma once

#include <boost/archive/xml_iarchive.hpp>
#include <boost/serialization/nvp.hpp>

#include <memory>

// The scene's background colour as the scene settings file stores it.
struct Bk_color {
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;

    // The same body loads and saves: "r", "g", "b", each written as a decimal number.
    template <class Archive> void serialize(Archive& archive, const unsigned int /*version*/) {
        archive& boost::serialization::make_nvp("r", r);
        archive& boost::serialization::make_nvp("g", g);
        archive& boost::serialization::make_nvp("b", b);
    }
    // The load instance of serialize.
    void serializeLoad(boost::archive::xml_iarchive& archive, const unsigned int version);
};

// The scene settings record: one background colour.
struct ConfigXml {
    Bk_color background_color;

    template <class Archive> void serialize(Archive& archive, const unsigned int /*version*/) {
        archive& boost::serialization::make_nvp("background_color", background_color);
    }
};

// The scene settings file "media/config.xml": a Boost.Serialization XML archive whose top-level
// item holds a ConfigXml. The file is optional; the world goes on without it.
class ConfigFile {
public:
    // The name the top-level item is written under. Reading accepts any top-level name.
    static constexpr const char* kTopLevelName = "config";

    // A zeroed record.
    ConfigFile();
    ~ConfigFile();
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    // Reads the archive at path (Windows form, or "/" separators). False when the file cannot be
    // opened or is not such an archive. A file that is not well-formed XML of the record's shape
    // (tags that do not match, a missing end tag, other elements) is refused before the archive
    // reads it and leaves the record as it was; one that the archive refuses (wrong signature, a
    // value out of range) leaves what was read before the error.
    bool Load(const char* path);
    // Writes the record as an archive at a native path; used by the content tools.
    bool SaveNative(const char* nativePath) const;

    ConfigXml* m_pImp;
};
