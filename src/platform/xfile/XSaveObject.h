#pragma once

#include "platform/base/Result.h"
#include "platform/xfile/XGuid.h"
#include "platform/xfile/XTemplate.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// The save object: data objects added as packed bytes (the form Lock gives), with children and
// references, written as .x text formatted by their registered templates (XFormatter.h). What
// the reader reads back from the text is the same bytes, names, ids and tree.
namespace platform::xfile {

// One object being saved; children are added through it.
class XSaveData {
public:
    XSaveData(std::shared_ptr<const XTemplateRegistry> templates,
              std::shared_ptr<const XTemplate> type, int depth);

    // Adds a child object of a registered template (by GUID) that this object's template takes;
    // name and id may be null. The bytes are checked against the template's layout and
    // copied, with the text of each STRING. kXNotFound for a template not registered,
    // kXParseError for a child the template does not take or nesting beyond
    // kXMaxNestingDepth, kXBadValue for bytes that do not fit the layout or a name that is not
    // a name token; *child (when given) is then null.
    HResult AddDataObject(const Guid& templateGuid, const char* name, const Guid* id, size_t size,
                          const void* data, std::shared_ptr<XSaveData>* child);
    // Adds a reference to an object of the same save (by name, by id, or both); it must name
    // one when the file is saved.
    HResult AddDataReference(const char* name, const Guid* id);

    const XTemplate& Template() const { return *type_; }
    const char* GetName() const { return hasName_ ? name_.c_str() : nullptr; }

private:
    friend class XSaveObject;
    friend class XSaveWriter;

    struct Child {
        std::shared_ptr<XSaveData> object; // Null for a reference.
        std::string name;
        bool hasName = false;
        Guid id;
        bool hasId = false;
    };

    // A new object of a registered template under parent (null at the top level).
    static HResult Make(const std::shared_ptr<const XTemplateRegistry>& templates,
                        const Guid& templateGuid, const XTemplate* parent, int depth,
                        const char* name, const Guid* id, size_t size, const void* data,
                        std::shared_ptr<XSaveData>* object);
    HResult SetData(const char* name, const Guid* id, size_t size, const void* data);

    std::shared_ptr<const XTemplateRegistry> templates_;
    std::shared_ptr<const XTemplate> type_;
    int depth_ = 1;
    std::string name_;
    bool hasName_ = false;
    Guid id_;
    bool hasId_ = false;
    std::vector<uint8_t> bytes_;
    std::deque<std::string> strings_; // The STRING pointers in bytes_ point here.
    std::vector<Child> children_;
};

class XSaveObject {
public:
    explicit XSaveObject(const XTemplateRegistry& templates);

    // Adds a top-level object; as XSaveData::AddDataObject.
    HResult AddDataObject(const Guid& templateGuid, const char* name, const Guid* id, size_t size,
                          const void* data, std::shared_ptr<XSaveData>* object);

    // Writes the declarations of these registered templates at the top of the file, each
    // after the templates its members use, every template once. kXNotFound (nothing added)
    // when one is not registered.
    HResult SaveTemplates(const Guid* guids, size_t count);

    // The whole file as text. kXBadDataReference when a reference names no saved object or
    // one its parent's template does not take; kXBadValue when a value cannot be written.
    HResult SaveToText(std::string* text) const;
    // Writes the text to a Windows-form path, replacing the file whole (kFail when it cannot).
    HResult Save(const char* path) const;

private:
    std::shared_ptr<const XTemplateRegistry> templates_;
    std::vector<std::shared_ptr<const XTemplate>> declared_;
    std::vector<std::shared_ptr<XSaveData>> objects_;
};

} // namespace platform::xfile
