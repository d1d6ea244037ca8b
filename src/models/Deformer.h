#pragma once

#include "models/BoundingBox.h"
#include "models/DeformerControl.h"
#include "services/core/Handles.h"
#include "services/core/SmartPtr.h"
#include "services/math/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::gfx {
class Device;
class VertexBuffer;
} // namespace platform::gfx
namespace platform::xfile {
class Mesh;
}
class FaceSort;
class MeshNode;
struct EditorMouseEvent;

// One moved vertex of a box-wave, hinge or look-around deformer: its index in the mesh and its
// rest position (the group position it matched).
struct DeformedVertex {
    uint16_t index = 0;
    Vector3 rest;
};
static_assert(sizeof(DeformedVertex) == 16, "a vertex record is 16 bytes");

// The records of a deformer, shared by its clones.
using DeformedVertices = SharedHandle<std::vector<DeformedVertex>>;

// The vertices first .. last of a mesh that a deformer writes (empty when it writes none).
struct VertexSpan {
    uint32_t first = 0;
    uint32_t last = 0;
    bool empty = true;

    void Extend(uint32_t index);
};

// The positions of a range of a mesh's vertices, locked in its vertex buffer for the lifetime
// of the object: only that range is locked, so a write lock marks only it for the next upload.
// The position is the first FLOAT3 POSITION of stream 0. Not usable (Locked() false) when the
// mesh has no such position, the range lies outside its vertices, or the lock fails.
class LockedPositions {
public:
    LockedPositions(platform::xfile::Mesh* mesh, const VertexSpan& span, bool readOnly);
    // The whole vertex buffer.
    LockedPositions(platform::xfile::Mesh* mesh, bool readOnly);
    ~LockedPositions();
    LockedPositions(const LockedPositions&) = delete;
    LockedPositions& operator=(const LockedPositions&) = delete;

    bool Locked() const { return data_ != nullptr; }
    // Whether a vertex index lies inside the locked range.
    bool Holds(uint32_t index) const { return index >= first_ && index < end_; }
    // Position of a vertex inside the locked range.
    Vector3 Get(uint32_t index) const;
    void Set(uint32_t index, const Vector3& position);

private:
    void Lock(platform::xfile::Mesh* mesh, uint32_t first, uint32_t end, bool readOnly);

    platform::gfx::VertexBuffer* buffer_ = nullptr;
    uint8_t* data_ = nullptr;
    uint32_t stride_ = 0;
    uint32_t offset_ = 0;
    uint32_t first_ = 0;
    uint32_t end_ = 0;
};

class Deformer;
using DeformerHandle = SmartPtr<Deformer>;

// Moves one named vertex group of a model each frame by writing new positions into the model's
// vertex buffer, right before the model is drawn. Every deformer picks its vertices from the
// face sort's list (the vertices of the "-d." subsets) by comparing their positions with the
// group's positions within the deformer's tolerance on each axis.
class Deformer {
public:
    virtual ~Deformer() = default;

    // Selects the vertices and takes (or makes) the control. True when the deformer is usable.
    virtual bool Bind(const std::vector<Vector3>& positions, MeshNode& node,
                      const FaceSort& faceSort, ControlHandle control) = 0;
    // Writes this frame's positions of the selected vertices into the mesh (the bound node's).
    virtual bool Apply(platform::xfile::Mesh* mesh) = 0;
    // Writes the selected vertices' rest positions back.
    virtual bool RestorePositions(platform::xfile::Mesh* mesh) = 0;
    // Editor hooks of a model-tuning tool; the screensaver never calls them.
    virtual int DrawEditor(platform::gfx::Device* device) { return 0; }
    // The control handle (empty for a deformer without one).
    virtual ControlHandle GetControl() const = 0;
    // A new deformer of the same kind; what it shares with this one is the kind's to say.
    virtual DeformerHandle Clone() const = 0;
    virtual bool HandleEditorMouse(const EditorMouseEvent& event) { return false; }
    virtual bool SyncEditor() { return true; }

protected:
    // For each group position in order, every candidate vertex of the face sort (in its order)
    // whose position lies within tolerance of it on all three axes, as a record {vertex, group
    // position}. Candidates outside the mesh's vertices are skipped; nothing is selected from a
    // mesh that cannot be read.
    static std::vector<DeformedVertex> SelectVertices(const std::vector<Vector3>& positions,
                                                      MeshNode& node, const FaceSort& faceSort,
                                                      float tolerance);
    // The same matches as {index of the group position, vertex}.
    struct Match {
        size_t position = 0;
        uint16_t vertex = 0;
    };
    static std::vector<Match> MatchVertices(const std::vector<Vector3>& positions, MeshNode& node,
                                            const FaceSort& faceSort, float tolerance);
    static VertexSpan SpanOf(const std::vector<DeformedVertex>& records);
    // The box of the records' rest positions; a box at the origin for none.
    static BoundingBox RestBox(const std::vector<DeformedVertex>& records);
    // Writes every record's rest position; false when nothing could be locked.
    static bool WriteRest(platform::xfile::Mesh* mesh, const std::vector<DeformedVertex>& records,
                          const VertexSpan& span);
};
