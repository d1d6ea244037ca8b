/*
 * Loads the keys of one animated frame and samples them at a time in ticks. Keys come from a
 * packed record, or from an .x Animation object whose rotation, scale, position, matrix or SRTKeys
 * children are brought into one list of whole transforms. Sample finds the keys around a time by
 * binary search, so the list has to be in ascending time order. The loaders take packed and matrix
 * keys in the order given; only merged keys are sorted on the way.
 */
#include "models/KeyframeTrack.h"

#include "models/AttributeTemplates.h"
#include "models/XFileReader.h"
#include "platform/base/LittleEndian.h"
#include "platform/xfile/StandardTemplates.h"
#include "services/math/Matrix4.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace xf = platform::xfile;

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "keys are copied from little-endian records as they stand"
#endif

namespace {

constexpr size_t kKeyBytes = sizeof(SRTKey);

Vector3 Lerp(const Vector3& a, const Vector3& b, float f) {
    return a + (b - a) * f;
}

// Copies count packed keys at the reader into keys; false (keys untouched) when they run past
// its end.
bool ReadPackedKeys(platform::ByteReader& reader, uint32_t count, std::vector<SRTKey>* keys) {
    // The bytes are claimed before the vector is sized, so a count larger than the data fails
    // without a large allocation.
    const uint8_t* bytes = reader.Bytes(static_cast<size_t>(count) * kKeyBytes);
    if (bytes == nullptr) {
        return false;
    }
    std::vector<SRTKey> read(count);
    // An empty vector may give a null pointer, which memcpy must not receive even for zero bytes.
    if (count != 0) {
        std::memcpy(read.data(), bytes, static_cast<size_t>(count) * kKeyBytes);
    }
    *keys = std::move(read);
    return true;
}

// Keys of the standard AnimationKey types this reader knows.
enum AnimationKeyType : uint32_t {
    kRotationKeys = 0,
    kScaleKeys = 1,
    kPositionKeys = 2,
    kMatrixKeys = 4,
};

// Values one key of a type needs.
uint32_t ValuesNeeded(uint32_t keyType) {
    switch (keyType) {
    case kRotationKeys:
        return 4;
    case kScaleKeys:
    case kPositionKeys:
        return 3;
    case kMatrixKeys:
        return 16;
    default:
        // Zero marks an unknown type, such as 3, and makes the caller pass over the object without
        // an error.
        return 0;
    }
}

// Reads one AnimationKey object's data: rotation, scale and position keys merge into merged by
// time; matrix keys replace matrixKeys. False when a key runs past the data or holds fewer values
// than its type needs; the keys before it stay.
bool MergeAnimationKey(const void* data, size_t size, std::map<uint32_t, SrtTransform>& merged,
                       std::vector<SRTKey>& matrixKeys, bool* hadMatrixKeys) {
    platform::ByteReader reader(data, size);
    const uint32_t keyType = reader.U32();
    const uint32_t keyCount = reader.U32();
    if (!reader.ok()) {
        return false;
    }
    const uint32_t needed = ValuesNeeded(keyType);
    if (needed == 0) {
        return true; // A type this reader does not know adds nothing.
    }
    // Matrix keys collect here first, so a break partway leaves the caller's list and flag as they
    // were, unlike merged keys, which are written as they are read.
    std::vector<SRTKey> matrices;
    for (uint32_t i = 0; i < keyCount; ++i) {
        const uint32_t time = reader.U32();
        const uint32_t valueCount = reader.U32();
        // Steps over the number of values the key declares, not the number needed, so surplus
        // values are ignored and the reader lands on the next key.
        const uint8_t* values = reader.Bytes(static_cast<size_t>(valueCount) * sizeof(float));
        if (values == nullptr || valueCount < needed) {
            return false;
        }
        // The array holds 16 floats, the largest count ValuesNeeded returns, so the copy below
        // fits.
        float v[16] = {};
        std::memcpy(v, values, needed * sizeof(float));
        if (keyType == kMatrixKeys) {
            SRTKey key;
            key.dwTimeStamp = time;
            const Matrix4 m(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
                            v[11], v[12], v[13], v[14], v[15]);
            key.transform.SetFromMatrix(m);
            matrices.push_back(key);
            continue;
        }
        // Rotation, scale and position keys with the same time share one transform. A time that
        // has only a rotation key keeps identity scale and translation; these are not blended from
        // neighbouring keys.
        SrtTransform& transform = merged[time]; // A new time starts from the identity.
        if (keyType == kRotationKeys) {
            // The file puts w first; here it goes last with its sign flipped, which reverses the
            // rotation's direction. Values 0.5, 0.1, 0.2, 0.3 become 0.1, 0.2, 0.3, -0.5.
            transform.rotation = {v[1], v[2], v[3], -v[0]};
        } else if (keyType == kScaleKeys) {
            transform.scale = {v[0], v[1], v[2]};
        } else {
            transform.translation = {v[0], v[1], v[2]};
        }
    }
    // An object with zero matrix keys also gets here, and so empties the list of the track.
    if (keyType == kMatrixKeys) {
        matrixKeys = std::move(matrices);
        *hadMatrixKeys = true;
    }
    return true;
}

// Reads an SRTKeys object's data: a DWORD count, then that many keys.
bool ReadSrtKeys(const void* data, size_t size, std::vector<SRTKey>* keys) {
    platform::ByteReader reader(data, size);
    const uint32_t count = reader.U32();
    return reader.ok() && ReadPackedKeys(reader, count, keys);
}

} // namespace

bool KeyframeTrack::Sample(SrtTransform& out, double ticks) const {
    if (keys_.empty()) {
        return false;
    }
    // Holds the last key from its time onward, which also ensures that the search below finds a
    // key and does not return the end.
    if (ticks >= static_cast<double>(keys_.back().dwTimeStamp)) {
        out = keys_.back().transform;
        return true;
    }
    const auto after =
        std::lower_bound(keys_.begin(), keys_.end(), ticks, [](const SRTKey& key, double t) {
            return static_cast<double>(key.dwTimeStamp) < t;
        });
    // Times before the first key hold that key, and after this test there is a key in front of
    // after.
    if (after == keys_.begin() || static_cast<double>(after->dwTimeStamp) == ticks) {
        out = after->transform;
        return true;
    }
    const SRTKey& a = *(after - 1);
    const SRTKey& b = *after;
    // The time lies strictly between the two keys here, so the span is above zero even if other
    // keys share a time. Keys at 100 and 300 with ticks 150 give f = 0.25.
    const double span = static_cast<double>(b.dwTimeStamp) - static_cast<double>(a.dwTimeStamp);
    const float f = static_cast<float>((ticks - static_cast<double>(a.dwTimeStamp)) / span);
    out.scale = Lerp(a.transform.scale, b.transform.scale, f);
    out.translation = Lerp(a.transform.translation, b.transform.translation, f);
    out.rotation.Slerp(a.transform.rotation, b.transform.rotation, f);
    return true;
}

bool KeyframeTrack::ReadBinary(platform::ByteReader& reader) {
    const char* name = reader.CString();
    const uint32_t count = reader.U32();
    std::vector<SRTKey> keys;
    // Keys are read into a local list, so a failed record leaves the track's name and keys
    // unchanged.
    if (name == nullptr || !reader.ok() || !ReadPackedKeys(reader, count, &keys)) {
        return false;
    }
    SetKeys(name, std::move(keys));
    return true;
}

bool KeyframeTrack::ReadXAnimation(XFileData& animation) {
    std::map<uint32_t, SrtTransform> merged;
    bool ok = true;
    animation.ResetChildCursor();
    // Stops at the first object with short data; what was read up to then is still turned into
    // keys below.
    for (XFileDataHandle child = animation.NextChild(); ok && child;
         child = animation.NextChild()) {
        const xf::Guid& type = child->GetType();
        // The frame the track moves is given by a reference to a Frame object; references to other
        // types are passed over.
        if (child->IsReference()) {
            if (type == xf::kTemplateFrame) {
                frameName_ = child->GetNameString();
            }
            continue;
        }
        const bool isKey = type == xf::kTemplateAnimationKey;
        if (!isKey && type != kTemplateSRTKeys) {
            continue;
        }
        size_t size = 0;
        const void* data = nullptr;
        if (platform::Failed(child->Lock(&size, &data))) {
            // An object that cannot be locked is skipped and does not make the result false.
            continue;
        }
        if (isKey) {
            bool hadMatrixKeys = false;
            std::vector<SRTKey> matrixKeys;
            ok = MergeAnimationKey(data, size, merged, matrixKeys, &hadMatrixKeys);
            if (hadMatrixKeys) {
                // Replaces whatever an earlier matrix or SRTKeys object left, so the last such
                // object counts.
                keys_ = std::move(matrixKeys);
            }
        } else {
            ok = ReadSrtKeys(data, size, &keys_);
        }
        // Both readers copy what they need, so nothing points into the data once it is unlocked.
        child->Unlock();
    }
    // Merged keys win over matrix and SRTKeys keys wherever those stood among the children. The
    // map yields them by ascending time, as Sample needs.
    if (!merged.empty()) {
        keys_.clear();
        keys_.reserve(merged.size());
        for (const auto& [time, transform] : merged) {
            keys_.push_back({time, transform});
        }
    }
    // Taken from the last key in the list, which is the largest time only when the keys are in
    // order.
    lastKeyTime_ = keys_.empty() ? 0 : keys_.back().dwTimeStamp;
    return ok;
}

// Keys are stored as given without sorting, so the caller must pass them in ascending time order.
void KeyframeTrack::SetKeys(const std::string& frameName, std::vector<SRTKey> keys) {
    frameName_ = frameName;
    keys_ = std::move(keys);
    lastKeyTime_ = keys_.empty() ? 0 : keys_.back().dwTimeStamp;
}
