#include "platform/xfile/XDocument.h"
#include "platform/xfile/XFileFormat.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

// References are resolved after the whole source is read, so a reference may name an object
// that comes later. Walking the objects through their references must stay finite and shallow
// for every reader above: a reference fails (its parent's child cannot be had) when it names
// no object, names one its parent's template does not take, would lead back into itself, would
// make the objects nest deeper than kXMaxNestingDepth, or would let a walk of the whole source
// meet more than kXMaxReferencedObjects objects through references.
namespace platform::xfile::detail {

namespace {

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

void FindTargets(XDocument& document) {
    std::map<std::string, uint32_t, std::less<>> byName;
    std::map<Guid, uint32_t> byGuid;
    std::map<std::pair<std::string, Guid>, uint32_t> byBoth;
    for (uint32_t i = 0; i < document.objects.size(); ++i) {
        const XObjectRecord& record = document.objects[i];
        if (record.isReference) {
            continue;
        }
        if (record.hasName) {
            byName.emplace(record.name, i);
        }
        if (record.hasId) {
            byGuid.emplace(record.id, i);
        }
        if (record.hasName && record.hasId) {
            byBoth.emplace(std::make_pair(record.name, record.id), i);
        }
    }
    for (XObjectRecord& record : document.objects) {
        if (!record.isReference) {
            continue;
        }
        if (record.hasName && record.hasId) {
            const auto it = byBoth.find(std::make_pair(record.name, record.id));
            record.target = it != byBoth.end() ? it->second : kNoObject;
        } else if (record.hasName) {
            const auto it = byName.find(record.name);
            record.target = it != byName.end() ? it->second : kNoObject;
        } else {
            const auto it = byGuid.find(record.id);
            record.target = it != byGuid.end() ? it->second : kNoObject;
        }
        const XTemplate& parentType = *document.objects[record.parent].type;
        record.failed = record.target == kNoObject ||
                        !parentType.AllowsChild(*document.objects[record.target].type);
    }
}

// Heights and sizes of every object as seen through its references, failing the references
// that would close a loop or nest too deep. Objects are numbered in file order, so a subtree
// is the range [object, end of its last descendant).
class ViewMeasure {
public:
    explicit ViewMeasure(XDocument& document)
        : document_(document), count_(document.objects.size()), state_(count_, kWhite),
          height_(count_, 0), size_(count_, 0), subtreeEnd_(count_, 0) {
        for (size_t i = count_; i-- > 0;) {
            const std::vector<uint32_t>& children = document_.objects[i].children;
            subtreeEnd_[i] =
                children.empty() ? static_cast<uint32_t>(i + 1) : subtreeEnd_[children.back()];
        }
    }

    void Run() {
        for (uint32_t root : document_.topLevel) {
            if (state_[root] == kWhite) {
                Visit(root);
            }
        }
    }

    uint64_t Size(uint32_t index) const { return size_[index]; }

private:
    enum State : uint8_t { kWhite, kGray, kBlack };
    struct Frame {
        uint32_t object;
        size_t child;
        int height;
        uint64_t size;
    };

    // Whether following a reference into target's subtree would meet an object still being
    // measured (a loop).
    bool ReachesOpenObject(uint32_t target) const {
        const auto it = open_.lower_bound(target);
        return it != open_.end() && *it < subtreeEnd_[target];
    }

    void Visit(uint32_t root) {
        std::vector<Frame> stack;
        Push(stack, root);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const XObjectRecord& record = document_.objects[frame.object];
            if (frame.child == record.children.size()) {
                height_[frame.object] = frame.height;
                size_[frame.object] = frame.size;
                state_[frame.object] = kBlack;
                open_.erase(frame.object);
                stack.pop_back();
                continue;
            }
            const uint32_t child = record.children[frame.child];
            XObjectRecord& childRecord = document_.objects[child];
            uint32_t seen = child;
            if (childRecord.isReference) {
                if (childRecord.failed) {
                    ++frame.child;
                    continue;
                }
                seen = childRecord.target;
                if (state_[seen] != kBlack && ReachesOpenObject(seen)) {
                    childRecord.failed = true;
                    ++frame.child;
                    continue;
                }
            }
            if (state_[seen] == kWhite) {
                Push(stack, seen); // The frame's cursor stays on this child until it is done.
                continue;
            }
            if (childRecord.isReference &&
                childRecord.depth + height_[seen] - 1 > kXMaxNestingDepth) {
                childRecord.failed = true;
            } else {
                frame.height = std::max(frame.height, 1 + height_[seen]);
                frame.size = SaturatingAdd(frame.size, size_[seen]);
            }
            ++frame.child;
        }
    }

    void Push(std::vector<Frame>& stack, uint32_t object) {
        state_[object] = kGray;
        open_.insert(object);
        stack.push_back({object, 0, 1, 1});
    }

    XDocument& document_;
    size_t count_;
    std::vector<State> state_;
    std::vector<int> height_;
    std::vector<uint64_t> size_;
    std::vector<uint32_t> subtreeEnd_;
    std::set<uint32_t> open_;
};

} // namespace

void ResolveReferences(XDocument& document) {
    FindTargets(document);
    ViewMeasure measure(document);
    measure.Run();
    // A walk of every top-level object meets each object once where it stands and, at each
    // reference, the whole subtree of its target again.
    uint64_t budget = kXMaxReferencedObjects;
    for (XObjectRecord& record : document.objects) {
        if (!record.isReference || record.failed) {
            continue;
        }
        const uint64_t cost = measure.Size(record.target);
        if (cost > budget) {
            record.failed = true;
        } else {
            budget -= cost;
        }
    }
}

} // namespace platform::xfile::detail
