// The .x text reader: the input as a template block, and as a file read with the standard and
// the program's attribute templates, every object of it walked (type, name, id, locked data,
// children and references).

#include "fuzz/FuzzTarget.h"
#include "models/AttributeTemplates.h"
#include "platform/xfile/StandardTemplates.h"
#include "platform/xfile/XFile.h"

#include <memory>

namespace xf = platform::xfile;

namespace {

// Objects visited for one input at most: references may lead back to where they started.
constexpr size_t kVisitBudget = 20000;
constexpr int kMaxDepth = 64;

// Where the walk leaves what it read, so that no read of the data is left out.
volatile uint32_t g_sink = 0;

void Visit(const xf::XDataObject& object, int depth, size_t& visits, uint32_t& sum) {
    if (++visits > kVisitBudget || depth > kMaxDepth) {
        return;
    }
    xf::Guid type;
    object.GetType(&type);
    xf::Guid id;
    object.GetId(&id);
    if (const char* name = object.GetName(); name != nullptr) {
        for (const char* c = name; *c != '\0'; ++c) {
            sum += static_cast<uint8_t>(*c);
        }
    }
    size_t size = 0;
    const void* data = nullptr;
    if (object.Lock(&size, &data) >= 0) {
        fuzz::Require(data != nullptr, "locked data has an address");
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) {
            sum += bytes[i];
        }
        object.Unlock();
    }
    size_t count = 0;
    object.GetChildren(&count);
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<xf::XDataObject> child;
        if (object.GetChild(i, &child) >= 0) {
            fuzz::Require(child != nullptr, "a child that can be had is there");
            Visit(*child, depth + 1, visits, sum);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        xf::XFile templates;
        templates.RegisterTemplates(data, size);
    }
    xf::XFile file;
    fuzz::Require(file.RegisterTemplates(xf::kStandardTemplates, xf::kStandardTemplatesSize) >= 0 &&
                      file.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize) >= 0,
                  "the program's templates register");
    std::shared_ptr<xf::XEnumObject> objects;
    if (file.EnumerateMemory(data, size, &objects) < 0) {
        fuzz::Require(objects == nullptr && !file.LastError().empty(), "a refused file says why");
        return 0;
    }
    fuzz::Require(objects != nullptr, "a file that reads has its objects");
    size_t count = 0;
    objects->GetChildren(&count);
    size_t visits = 0;
    uint32_t sum = 0;
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<xf::XDataObject> child;
        if (objects->GetChild(i, &child) >= 0) {
            Visit(*child, 0, visits, sum);
        }
    }
    g_sink = sum;
    return 0;
}
