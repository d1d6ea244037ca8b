#pragma once

#include "models/DeformerControl.h"
#include "services/math/Vector3.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class XFileData;

// The tuning of one kind of creature, read from its model's attribute entry (".att", .x text
// over the program's own templates, models/AttributeTemplates.h): the deformer controls of its
// vertex groups by name, lists of animation names and name pairs, and the 160-byte parameter
// block laid out as the data of FishAtt2 (its first 80 bytes are the layout of FishAtt1).
// Parameters are named by their byte offset in the block ("offset 88"). Owned by the model
// entity and shared with its clones.
class FishAttributes {
public:
    static constexpr size_t kParameterBytes = 160;
    static constexpr size_t kFishAtt1Bytes = 80;

    using ControlMap = std::map<std::string, ControlHandle>;
    using NamePair = std::pair<std::string, std::string>;

    // No controls, no names; the block zeroed, then the values of a new record: offset 0 1.0,
    // 4 0.2, 8 3.0, 12 0.2, 16 1.0, 20 10.0, 56 1.0, 60 0.5, 68 the DWORD 1, 76..84 the size
    // scale (1, 1, 1), 88 0.6.
    FishAttributes();
    virtual ~FishAttributes();

    // Reads an attribute entry's bytes, its top-level objects in file order: FishAtt is
    // skipped; FishAtt1 zeroes the block, fills its first 80 bytes and applies the corrections;
    // FishAtt2 fills the 160 bytes over what is there and applies them; a SubDeformer stores
    // the control its first child makes (ControlFactory; an empty handle for a template it does
    // not make) under its name, or without a child an empty handle, except under "ey" where it
    // stores nothing; an AnimationControl's BStringList replaces the animation names and its
    // BStringList2 the name pairs. A later entry of a name replaces an earlier one. Copies
    // never pass the block. False when the templates or the text cannot be read (nothing is
    // read then) or when data ends before its counts do, which ends the reading there and
    // keeps what was read before.
    bool ReadFromMemory(const void* data, size_t size);

    // The corrections after reading, in this order: offset 56 from 0 to 1.0; 60 from 0 to 0.5;
    // 64 from 0 to 0.1; 68 from 0 to 1; the size scale to (1, 1, 1) when its x (76) is 0; 88
    // from 0 to 0.6; 64 within 0.001 of 0.9 to 0.1; 136 from 0 to 1.0; the mouth point (92..100)
    // to (0, 0, 0.5) when shorter than 0.001; byte 140 set makes byte 24 1; 112 below 0.00001
    // to 0.2 when byte 140 is set, else 0.5.
    void ApplyDefaults();

    // The value slot of a name, inserted empty when missing.
    ControlHandle& FindOrInsertControl(const std::string& name);
    // The slot of a name (whose handle may be empty), or null when the name has none.
    const ControlHandle* FindControl(const std::string& name) const;
    const ControlMap& Controls() const { return controls_; }
    const std::vector<std::string>& AnimationNames() const { return animationNames_; }
    const std::vector<NamePair>& AnimationNamePairs() const { return animationNamePairs_; }

    // Values of the block by byte offset; 0 for a value that does not lie inside the block,
    // and setting one does nothing.
    float GetFloat(size_t offset) const;
    uint32_t GetDword(size_t offset) const;
    uint8_t GetByte(size_t offset) const;
    Vector3 GetVector(size_t offset) const;
    void SetFloat(size_t offset, float value);
    void SetDword(size_t offset, uint32_t value);
    void SetByte(size_t offset, uint8_t value);
    void SetVector(size_t offset, const Vector3& value);
    const std::array<uint8_t, kParameterBytes>& Parameters() const { return parameters_; }

private:
    // Each returns false when the object's data ends before its counts do.
    bool ReadSubDeformer(XFileData& object);
    bool ReadAnimationControl(XFileData& object);
    // Copies at most limit bytes of the object's data to the block's start.
    void CopyIntoBlock(XFileData& object, size_t limit);

    ControlMap controls_;
    std::vector<std::string> animationNames_;
    std::vector<NamePair> animationNamePairs_;
    std::array<uint8_t, kParameterBytes> parameters_ = {};
};
