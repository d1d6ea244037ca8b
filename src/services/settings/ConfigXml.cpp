#include "services/settings/ConfigXml.h"

#include "platform/files/Files.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/xml_oarchive.hpp>

#include <boost/property_tree/detail/rapidxml.hpp>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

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

namespace {

namespace rapidxml = boost::property_tree::detail::rapidxml;
using XmlNode = rapidxml::xml_node<char>;

// More elements than any archive of the record holds; also bounds the XML reader's recursion.
constexpr size_t kMaxElements = 64;

bool NameIs(const XmlNode& node, const char* name) {
    return node.name_size() == std::strlen(name) &&
           std::memcmp(node.name(), name, node.name_size()) == 0;
}

// The element children of node, in order.
std::vector<const XmlNode*> ChildElements(const XmlNode& node) {
    std::vector<const XmlNode*> elements;
    for (const XmlNode* child = node.first_node(); child != nullptr;
         child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element) {
            elements.push_back(child);
        }
    }
    return elements;
}

// The element children of node have exactly these names, in this order, and hold no elements.
bool LeavesAre(const XmlNode& node, std::initializer_list<const char*> names) {
    const std::vector<const XmlNode*> elements = ChildElements(node);
    if (elements.size() != names.size()) {
        return false;
    }
    size_t i = 0;
    for (const char* name : names) {
        if (!NameIs(*elements[i], name) || !ChildElements(*elements[i]).empty()) {
            return false;
        }
        ++i;
    }
    return true;
}

// Whether text is well-formed XML (every end tag matching its start tag) shaped as an archive
// of the record: the root "boost_serialization" holds one top-level item (any name, nothing
// else beside it but white space), which holds "background_color" with "r", "g" and "b".
// The archive compares its end tags against the names it expects without checking their
// length, and parses the root's end tag in its destructor, where a failure cannot be caught:
// so only files of this shape reach it.
bool IsArchiveShaped(std::string text) {
    size_t elements = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '<' && text[i + 1] != '/' && text[i + 1] != '!' && text[i + 1] != '?') {
            ++elements;
        }
    }
    if (elements > kMaxElements) {
        return false;
    }
    rapidxml::xml_document<char> document;
    try {
        // White space between tags makes no node; text, comments and processing
        // instructions do.
        constexpr int kFlags = rapidxml::parse_validate_closing_tags |
                               rapidxml::parse_non_destructive | rapidxml::parse_trim_whitespace |
                               rapidxml::parse_comment_nodes | rapidxml::parse_pi_nodes;
        document.parse<kFlags>(text.data());
    } catch (const rapidxml::parse_error&) {
        return false;
    }
    // The document holds the root alone; the root holds the item alone.
    const XmlNode* root = document.first_node();
    if (root == nullptr || root->type() != rapidxml::node_element ||
        root->next_sibling() != nullptr || !NameIs(*root, "boost_serialization")) {
        return false;
    }
    const XmlNode* item = root->first_node();
    if (item == nullptr || item->type() != rapidxml::node_element ||
        item->next_sibling() != nullptr) {
        return false;
    }
    const std::vector<const XmlNode*> members = ChildElements(*item);
    return members.size() == 1 && NameIs(*members[0], "background_color") &&
           LeavesAre(*members[0], {"r", "g", "b"});
}

} // namespace

bool ConfigFile::Load(const char* path) {
    if (path == nullptr) {
        return false;
    }
    std::ifstream file(platform::files::ToNativePath(path), std::ios::binary);
    if (!file.is_open()) {
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    file.close();
    if (!IsArchiveShaped(text)) {
        return false;
    }
    std::istringstream stream(std::move(text));
    try {
        boost::archive::xml_iarchive archive(stream, 0);
        try {
            archive >> boost::serialization::make_nvp("m_pImp->xml", *m_pImp);
        } catch (const std::exception&) {
            // A failed stream keeps the archive's destructor from parsing the rest.
            stream.setstate(std::ios::failbit);
            return false;
        }
    } catch (const std::exception&) {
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
