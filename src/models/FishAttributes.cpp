/*
 * Reads a model's attributes from an .x file in memory into a parameter block addressed by byte
 * offset, a map from group name to control, and lists of animation names. ReadFromMemory walks the
 * top-level objects in file order and picks a reader by template; after each parameter object
 * ApplyDefaults replaces values that count as unset. The typed accessors check their offsets
 * against the block: a read outside it gives zero and a write outside it is dropped. In the
 * control map a missing name and a name with an empty control mean different things, and the
 * readers keep them apart.
 */
#include "models/FishAttributes.h"

#include "models/AttributeTemplates.h"
#include "models/ControlFactory.h"
#include "models/XFileReader.h"
#include "platform/base/LittleEndian.h"
#include "platform/xfile/XFileFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace xf = platform::xfile;

namespace {

// A BString: a DWORD count, then that many characters, the text running to the first NUL among
// them. The reader continues after the counted characters. False when they run past the end.
bool ReadBString(platform::ByteReader& reader, std::string* text) {
    // Bytes moves the reader past all counted characters, and the one ok() test covers both reads
    // before bytes is used. A count of 6 over "abc", a NUL and "xy" gives the text "abc" with the
    // reader after "xy".
    const uint32_t count = reader.U32();
    const uint8_t* bytes = reader.Bytes(count);
    if (!reader.ok()) {
        return false;
    }
    const void* nul = std::memchr(bytes, 0, count);
    const size_t length = nul != nullptr ? static_cast<const uint8_t*>(nul) - bytes : count;
    text->assign(reinterpret_cast<const char*>(bytes), length);
    return true;
}

bool ReadBStrings(platform::ByteReader& reader, uint32_t count, std::vector<std::string>* strings) {
    // Nothing is reserved from the count, which comes from the file: a count that is too large
    // simply fails at the first string that runs past the end.
    for (uint32_t i = 0; i < count; ++i) {
        std::string text;
        if (!ReadBString(reader, &text)) {
            return false;
        }
        strings->push_back(std::move(text));
    }
    return true;
}

// Runs read over the object's locked data; false when it cannot be locked or read says so.
template <class Read> bool WithData(XFileData& object, Read read) {
    size_t size = 0;
    const void* data = nullptr;
    if (platform::Failed(object.Lock(&size, &data))) {
        return false;
    }
    platform::ByteReader reader(data, size);
    // The reader's bytes are valid only until Unlock, so read has to copy what it wants to keep.
    const bool ok = read(reader);
    object.Unlock();
    return ok;
}

} // namespace

// Values in force until a parameter object is read. The defaults at offsets 64, 92, 112 and 136
// are not set here; they come only from ApplyDefaults.
FishAttributes::FishAttributes() {
    SetFloat(0, 1.0f);
    SetFloat(4, 0.2f);
    SetFloat(8, 3.0f);
    SetFloat(12, 0.2f);
    SetFloat(16, 1.0f);
    SetFloat(20, 10.0f);
    SetFloat(56, 1.0f);
    SetFloat(60, 0.5f);
    SetDword(68, 1);
    SetVector(76, {1.0f, 1.0f, 1.0f});
    SetFloat(88, 0.6f);
}

FishAttributes::~FishAttributes() = default;

bool FishAttributes::ReadFromMemory(const void* data, size_t size) {
    XFileReader reader;
    // The templates have to be known before Open, since the file's objects are parsed by them.
    if (platform::Failed(reader.RegisterTemplates(kAttributeTemplates, kAttributeTemplatesSize))) {
        return false;
    }
    const xf::XFileLoadMemory source{data, size};
    if (platform::Failed(reader.Open(&source, xf::kXLoadFromMemory))) {
        return false;
    }
    for (XFileDataHandle object = reader.NextObject(); object; object = reader.NextObject()) {
        const xf::Guid& type = object->GetType();
        if (type == kTemplateFishAtt1) {
            // Clearing first wipes the constructor's values and everything beyond the shorter
            // FishAtt1 record, so ApplyDefaults sees zeros there and fills them in.
            parameters_.fill(0);
            CopyIntoBlock(*object, kFishAtt1Bytes);
            ApplyDefaults();
        } else if (type == kTemplateFishAtt2) {
            // The block is not cleared here: if the object is shorter than the block, the bytes
            // after it keep their earlier values.
            CopyIntoBlock(*object, kParameterBytes);
            ApplyDefaults();
        } else if (type == kTemplateSubDeformer) {
            if (!ReadSubDeformer(*object)) {
                return false;
            }
        } else if (type == kTemplateAnimationControl) {
            if (!ReadAnimationControl(*object)) {
                return false;
            }
        }
        // FishAtt and every other template are skipped.
    }
    return true;
}

void FishAttributes::CopyIntoBlock(XFileData& object, size_t limit) {
    size_t size = 0;
    const void* data = nullptr;
    if (platform::Failed(object.Lock(&size, &data))) {
        return;
    }
    if (data != nullptr) {
        // A short object fills only the start of the block, and a long one is cut at the limit so
        // that it cannot run over the end.
        std::memcpy(parameters_.data(), data, std::min(size, limit));
    }
    object.Unlock();
}

bool FishAttributes::ReadSubDeformer(XFileData& object) {
    const std::string name = object.GetNameString();
    object.ResetChildCursor();
    XFileDataHandle child = object.NextChild();
    if (!child) {
        // Without a child the name gets an empty control, which tells the deformer set to make no
        // default for it. "ey" is left out of the map instead, so the eyes still get their
        // look-around default.
        if (name != "ey") {
            FindOrInsertControl(name) = ControlHandle();
        }
        return true;
    }
    ControlHandle control = ControlFactory::Instance().CreateFromTemplate(child->GetType());
    // A template for which the factory makes no control is no error: the name is stored with an
    // empty control. Only a control that fails to load its data ends the reading.
    if (control && !control->Load(*child)) {
        return false;
    }
    FindOrInsertControl(name) = control;
    return true;
}

bool FishAttributes::ReadAnimationControl(XFileData& object) {
    object.ResetChildCursor();
    for (XFileDataHandle child = object.NextChild(); child; child = object.NextChild()) {
        const xf::Guid& type = child->GetType();
        if (type == kTemplateBStringList) {
            // Read into a local list and moved over only on success, so a broken object leaves the
            // previous names in place.
            std::vector<std::string> names;
            if (!WithData(*child, [&](platform::ByteReader& reader) {
                    const uint32_t count = reader.U32();
                    return reader.ok() && ReadBStrings(reader, count, &names);
                })) {
                return false;
            }
            animationNames_ = std::move(names);
        } else if (type == kTemplateBStringList2) {
            std::vector<std::string> first;
            std::vector<std::string> second;
            // One count serves two lists stored one after the other. With a count of 2, the
            // strings a, b, c, d become the pairs (a, c) and (b, d). Both lists have exactly count
            // strings on success, so indexing second by first's size stays in range.
            if (!WithData(*child, [&](platform::ByteReader& reader) {
                    const uint32_t count = reader.U32();
                    return reader.ok() && ReadBStrings(reader, count, &first) &&
                           ReadBStrings(reader, count, &second);
                })) {
                return false;
            }
            std::vector<NamePair> pairs;
            pairs.reserve(first.size());
            for (size_t i = 0; i < first.size(); ++i) {
                pairs.emplace_back(std::move(first[i]), std::move(second[i]));
            }
            animationNamePairs_ = std::move(pairs);
        }
    }
    return true;
}

// For most of these fields zero means "not given", so a file cannot ask for an actual zero in
// them.
void FishAttributes::ApplyDefaults() {
    if (GetFloat(56) == 0.0f) {
        SetFloat(56, 1.0f);
    }
    if (GetFloat(60) == 0.0f) {
        SetFloat(60, 0.5f);
    }
    if (GetFloat(64) == 0.0f) {
        SetFloat(64, 0.1f);
    }
    if (GetDword(68) == 0) {
        SetDword(68, 1);
    }
    // Only the first component decides: (0, 2, 2) is replaced by (1, 1, 1) as a whole, while (1,
    // 0, 0) is kept.
    if (GetFloat(76) == 0.0f) {
        SetVector(76, {1.0f, 1.0f, 1.0f});
    }
    if (GetFloat(88) == 0.0f) {
        SetFloat(88, 0.6f);
    }
    // A value within 0.001 of 0.9 is also turned into the default, so 0.9005 becomes 0.1 while
    // 0.85 stays. The margin is needed because 0.9 has no exact float form.
    if (std::fabs(GetFloat(64) - 0.9f) < 0.001f) {
        SetFloat(64, 0.1f);
    }
    if (GetFloat(136) == 0.0f) {
        SetFloat(136, 1.0f);
    }
    // Tests the length, so a vector with one zero component is kept and only a nearly zero one is
    // replaced.
    if (GetVector(92).Length() < 0.001f) {
        SetVector(92, {0.0f, 0.0f, 0.5f});
    }
    // A non-zero byte at 140 forces the byte at 24 to 1 and also selects the smaller default at
    // offset 112.
    const bool collision = GetByte(140) != 0;
    if (collision) {
        SetByte(24, 1);
    }
    // Negative values fall under this threshold too and are replaced like zero.
    if (GetFloat(112) < 0.00001f) {
        SetFloat(112, collision ? 0.2f : 0.5f);
    }
}

// Looking up an unknown name adds it with an empty control, which later counts as an entry. Use
// FindControl to test for a name.
ControlHandle& FishAttributes::FindOrInsertControl(const std::string& name) {
    return controls_[name];
}

// Null means the name has no entry; a pointer to an empty handle means it is listed without a
// control.
const ControlHandle* FishAttributes::FindControl(const std::string& name) const {
    const auto found = controls_.find(name);
    return found == controls_.end() ? nullptr : &found->second;
}

// Copying the bits avoids reading the byte block through a float pointer, so the offset need not
// be aligned. Outside the block the bits are 0, which is 0.0f.
float FishAttributes::GetFloat(size_t offset) const {
    const uint32_t bits = GetDword(offset);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

uint32_t FishAttributes::GetDword(size_t offset) const {
    uint32_t value = 0;
    // Comparing with the size minus 4 keeps a huge offset from wrapping around, as offset + 4
    // could.
    if (offset <= kParameterBytes - sizeof(value)) {
        std::memcpy(&value, parameters_.data() + offset, sizeof(value));
    }
    return value;
}

uint8_t FishAttributes::GetByte(size_t offset) const {
    return offset < kParameterBytes ? parameters_[offset] : 0;
}

Vector3 FishAttributes::GetVector(size_t offset) const {
    // All 12 bytes have to fit, so a vector at the end of the block is read as zero rather than in
    // part.
    if (offset > kParameterBytes - 12) {
        return Vector3();
    }
    return {GetFloat(offset), GetFloat(offset + 4), GetFloat(offset + 8)};
}

void FishAttributes::SetFloat(size_t offset, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    SetDword(offset, bits);
}

void FishAttributes::SetDword(size_t offset, uint32_t value) {
    if (offset <= kParameterBytes - sizeof(value)) {
        std::memcpy(parameters_.data() + offset, &value, sizeof(value));
    }
}

void FishAttributes::SetByte(size_t offset, uint8_t value) {
    if (offset < kParameterBytes) {
        parameters_[offset] = value;
    }
}

void FishAttributes::SetVector(size_t offset, const Vector3& value) {
    // Checked once for the whole vector; the checks in SetFloat alone would let x be written and z
    // dropped.
    if (offset > kParameterBytes - 12) {
        return;
    }
    SetFloat(offset, value.x);
    SetFloat(offset + 4, value.y);
    SetFloat(offset + 8, value.z);
}
