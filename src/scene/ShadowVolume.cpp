#include "scene/ShadowVolume.h"

#include "platform/fx/Effect.h"
#include "platform/gfx/Constants.h"
#include "scene/Camera.h"
#include "services/math/Vector3.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace platform::gfx;
using platform::HResult;
using platform::xfile::Mesh;

namespace {

constexpr float kAdjacencyEpsilon = 0.0001f;
// The light the volume is cast from, in world space.
constexpr float kLightPosition[3] = {0.0f, 800.0f, 0.0f};

const VertexElement kVolumeDeclaration[] = {
    {0, 0, DeclFloat3, DeclMethodDefault, DeclUsagePosition, 0},
    {0, 12, DeclFloat3, DeclMethodDefault, DeclUsageNormal, 0},
    {0, 24, DeclFloat4, DeclMethodDefault, DeclUsageBlendWeight, 0},
    {0, 40, DeclFloat4, DeclMethodDefault, DeclUsageBlendIndices, 0},
    DeclEnd(),
};

// Releases the mesh it holds when it goes out of scope, unless it was let go.
class MeshReference {
public:
    MeshReference() = default;
    ~MeshReference() {
        if (mesh_ != nullptr) {
            mesh_->Release();
        }
    }
    MeshReference(const MeshReference&) = delete;
    MeshReference& operator=(const MeshReference&) = delete;

    Mesh** Out() { return &mesh_; }
    Mesh* Get() const { return mesh_; }
    Mesh* Detach() {
        Mesh* mesh = mesh_;
        mesh_ = nullptr;
        return mesh;
    }

private:
    Mesh* mesh_ = nullptr;
};

Vector3 PositionOf(const ShadowVolumeVertex& vertex) {
    return Vector3{vertex.position[0], vertex.position[1], vertex.position[2]};
}

// The unit normal of the triangle p0 p1 p2 as the device's clockwise winding faces it (zero for
// a triangle without area).
Vector3 FaceNormal(const Vector3& p0, const Vector3& p1, const Vector3& p2) {
    const Vector3 e1{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const Vector3 e2{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    const Vector3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                    e1.x * e2.y - e1.y * e2.x};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length <= 0.0f) {
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    return Vector3{n.x / length, n.y / length, n.z / length};
}

// The faces and vertices of a volume while it is built, and its table of edges run by one
// face only so far. Entries are kept packed: an entry that is emptied takes the last one, so
// the first empty entry lies past every stored edge.
class VolumeBuilder {
public:
    explicit VolumeBuilder(size_t faces) : table_(faces * 3) {
        vertices_.reserve(faces * 3);
        indices_.reserve(faces * 12);
    }

    // Three new vertices of the source vertices, carrying the normal of their face.
    uint32_t AddFace(const ShadowVolumeVertex& v0, const ShadowVolumeVertex& v1,
                     const ShadowVolumeVertex& v2) {
        const Vector3 normal = FaceNormal(PositionOf(v0), PositionOf(v1), PositionOf(v2));
        const uint32_t base = static_cast<uint32_t>(vertices_.size());
        for (const ShadowVolumeVertex* source : {&v0, &v1, &v2}) {
            ShadowVolumeVertex vertex = *source;
            vertex.normal[0] = normal.x;
            vertex.normal[1] = normal.y;
            vertex.normal[2] = normal.z;
            vertices_.push_back(vertex);
        }
        AddTriangle(base, base + 1, base + 2);
        return base;
    }

    // The edge a -> b (point representatives) of a face whose copies of a and b are na and nb:
    // joined to the neighbour's copy when the neighbour ran it already, else kept. False when
    // the table is full.
    bool AddEdge(int a, int b, int na, int nb) {
        const int found = FindEdgeInMapping(a, b, table_.data(), static_cast<int>(table_.size()));
        if (found < 0) {
            return false;
        }
        EdgeMapping& entry = table_[static_cast<size_t>(found)];
        if (entry.IsEmpty()) {
            entry.oldEdge[0] = a;
            entry.oldEdge[1] = b;
            entry.newEdge[0][0] = na;
            entry.newEdge[0][1] = nb;
            ++used_;
            return true;
        }
        entry.newEdge[1][0] = na;
        entry.newEdge[1][1] = nb;
        AddEdgeQuad(entry.newEdge[0][0], entry.newEdge[0][1], na, nb);
        RemoveEntry(found);
        return true;
    }

    // Closes the open borders left in the table: two open edges a -> b and b -> c get a patch
    // triangle c b a of new vertices, joined to both edges; its edge a -> c is then open in
    // their place (or joined to c -> a when that is open). Edges that meet no other are left.
    void PatchOpenEdges() {
        int next = 0;
        while (next < used_) {
            const EdgeMapping first = table_[static_cast<size_t>(next)];
            const int b = first.oldEdge[1];
            int follow = -1;
            for (int i = 0; i < used_; ++i) {
                if (i != next && table_[static_cast<size_t>(i)].oldEdge[0] == b) {
                    follow = i;
                    break;
                }
            }
            if (follow < 0) {
                ++next;
                continue;
            }
            const EdgeMapping second = table_[static_cast<size_t>(follow)];
            RemoveEntry(next > follow ? next : follow);
            RemoveEntry(next > follow ? follow : next);
            Patch(first, second);
            next = 0;
        }
    }

    const std::vector<ShadowVolumeVertex>& Vertices() const { return vertices_; }
    const std::vector<uint32_t>& Indices() const { return indices_; }

private:
    void AddTriangle(uint32_t i0, uint32_t i1, uint32_t i2) {
        indices_.push_back(i0);
        indices_.push_back(i1);
        indices_.push_back(i2);
    }

    // Two triangles of zero area between one face's copy m0 -> m1 of an edge and the other
    // face's copy n0 -> n1 of it run the other way (m0 and n1 at one point, m1 and n0 at the
    // other), wound so that every edge of the volume is run once each way.
    void AddEdgeQuad(int m0, int m1, int n0, int n1) {
        AddTriangle(static_cast<uint32_t>(m1), static_cast<uint32_t>(m0),
                    static_cast<uint32_t>(n1));
        AddTriangle(static_cast<uint32_t>(m1), static_cast<uint32_t>(n1),
                    static_cast<uint32_t>(n0));
    }

    void RemoveEntry(int index) {
        table_[static_cast<size_t>(index)] = table_[static_cast<size_t>(used_ - 1)];
        table_[static_cast<size_t>(used_ - 1)] = EdgeMapping();
        --used_;
    }

    void Patch(const EdgeMapping& first, const EdgeMapping& second) {
        const int a = first.oldEdge[0];
        const int b = first.oldEdge[1];
        const int c = second.oldEdge[1];
        if (c == a) {
            // The same edge run by two faces that were not paired: join them directly.
            AddEdgeQuad(first.newEdge[0][0], first.newEdge[0][1], second.newEdge[0][0],
                        second.newEdge[0][1]);
            return;
        }
        const ShadowVolumeVertex& pa = vertices_[static_cast<size_t>(first.newEdge[0][0])];
        const ShadowVolumeVertex& pb = vertices_[static_cast<size_t>(first.newEdge[0][1])];
        const ShadowVolumeVertex& pc = vertices_[static_cast<size_t>(second.newEdge[0][1])];
        const ShadowVolumeVertex ca = pa;
        const ShadowVolumeVertex cb = pb;
        const ShadowVolumeVertex cc = pc;
        // The patch runs c -> b -> a, against the faces around it.
        const int base = static_cast<int>(AddFace(cc, cb, ca));
        const int tc = base;
        const int tb = base + 1;
        const int ta = base + 2;
        AddEdgeQuad(tb, ta, first.newEdge[0][0], first.newEdge[0][1]);
        AddEdgeQuad(tc, tb, second.newEdge[0][0], second.newEdge[0][1]);
        AddEdge(a, c, ta, tc);
    }

    std::vector<ShadowVolumeVertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<EdgeMapping> table_;
    int used_ = 0;
};

// The faces of the clone, with three vertices of their own each, joined along their edges and
// patched.
bool BuildVolume(const platform::xfile::MeshArrays& arrays, const std::vector<uint32_t>& reps,
                 VolumeBuilder& builder) {
    const size_t faces = arrays.indices.size() / 3;
    const auto* source = reinterpret_cast<const uint8_t*>(arrays.vertices.data());
    auto vertexAt = [&](uint32_t index) {
        ShadowVolumeVertex vertex{};
        std::memcpy(&vertex, source + static_cast<size_t>(index) * sizeof vertex, sizeof vertex);
        return vertex;
    };
    for (size_t f = 0; f < faces; ++f) {
        const uint32_t* corners = &arrays.indices[f * 3];
        const int base = static_cast<int>(
            builder.AddFace(vertexAt(corners[0]), vertexAt(corners[1]), vertexAt(corners[2])));
        for (int k = 0; k < 3; ++k) {
            const int a = static_cast<int>(reps[corners[k]]);
            const int b = static_cast<int>(reps[corners[(k + 1) % 3]]);
            // An edge of no length needs no join: its two copies lie on one point.
            if (a != b && !builder.AddEdge(a, b, base + k, base + (k + 1) % 3)) {
                return false;
            }
        }
    }
    builder.PatchOpenEdges();
    return true;
}

// A 32-bit mesh of exactly the builder's faces and vertices.
HResult CopyIntoMesh(const VolumeBuilder& builder, Device* device, Mesh** out) {
    const std::vector<ShadowVolumeVertex>& vertices = builder.Vertices();
    const std::vector<uint32_t>& indices = builder.Indices();
    MeshReference volume;
    HResult hr = platform::xfile::CreateMesh(
        static_cast<uint32_t>(indices.size() / 3), static_cast<uint32_t>(vertices.size()),
        platform::xfile::Mesh32Bit, kVolumeDeclaration, device, volume.Out());
    if (platform::Failed(hr)) {
        return hr;
    }
    void* data = nullptr;
    hr = volume.Get()->LockVertexBuffer(0, &data);
    if (platform::Failed(hr)) {
        return hr;
    }
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(ShadowVolumeVertex));
    volume.Get()->UnlockVertexBuffer();
    hr = volume.Get()->LockIndexBuffer(0, &data);
    if (platform::Failed(hr)) {
        return hr;
    }
    std::memcpy(data, indices.data(), indices.size() * sizeof(uint32_t));
    volume.Get()->UnlockIndexBuffer();
    *out = volume.Detach();
    return platform::kOk;
}

} // namespace

const VertexElement* ShadowVolumeDeclaration() {
    return kVolumeDeclaration;
}

int FindEdgeInMapping(int a, int b, const EdgeMapping* table, int count) {
    for (int i = 0; i < count; ++i) {
        const EdgeMapping& entry = table[i];
        if (entry.IsEmpty() || (entry.oldEdge[0] == b && entry.oldEdge[1] == a)) {
            return i;
        }
    }
    return -1;
}

HResult GenerateShadowVolumeMesh(Device* device, Mesh* mesh, Mesh** out) {
    if (out == nullptr) {
        return platform::kInvalidArg;
    }
    *out = nullptr;
    if (mesh == nullptr || device == nullptr) {
        return platform::kInvalidArg;
    }
    MeshReference clone;
    HResult hr = mesh->CloneMesh(platform::xfile::Mesh32Bit | platform::xfile::MeshSystemMem,
                                 kVolumeDeclaration, device, clone.Out());
    if (platform::Failed(hr)) {
        return hr;
    }
    std::vector<uint32_t> adjacency(static_cast<size_t>(clone.Get()->GetNumFaces()) * 3);
    std::vector<uint32_t> reps(clone.Get()->GetNumVertices());
    hr = clone.Get()->GenerateAdjacency(kAdjacencyEpsilon, adjacency.data());
    if (platform::Succeeded(hr)) {
        hr = clone.Get()->ConvertAdjacencyToPointReps(adjacency.data(), reps.data());
    }
    platform::xfile::MeshArrays arrays;
    if (platform::Succeeded(hr)) {
        hr = clone.Get()->ReadArrays(&arrays);
    }
    if (platform::Failed(hr)) {
        return hr;
    }
    VolumeBuilder builder(arrays.indices.size() / 3);
    if (!BuildVolume(arrays, reps, builder)) {
        return platform::kFail;
    }
    return CopyIntoMesh(builder, device, out);
}

ShadowVolume::ShadowVolume() : effect_("ShadowVolume.fx") {}

ShadowVolume::~ShadowVolume() {
    ReleaseResources();
    OnLostDevice();
}

void ShadowVolume::SetOwner(Mesh* mesh, uint32_t boneCount) {
    if (mesh != nullptr) {
        mesh->AddRef();
    }
    if (owner_ != nullptr) {
        owner_->Release();
    }
    owner_ = mesh;
    ownerBones_ = boneCount;
}

HResult ShadowVolume::OnResetDevice(Device* device, const SurfaceDesc* backBuffer) {
    if (volume_ == nullptr && owner_ != nullptr) {
        GenerateShadowVolumeMesh(device, owner_, &volume_);
    }
    if (declaration_ == nullptr && device != nullptr) {
        device->CreateVertexDeclaration(kVolumeDeclaration, &declaration_);
    }
    return platform::kOk;
}

HResult ShadowVolume::OnLostDevice() {
    if (volume_ != nullptr) {
        volume_->Release();
        volume_ = nullptr;
    }
    return platform::kOk;
}

void ShadowVolume::ReleaseResources() {
    if (declaration_ != nullptr) {
        declaration_->Release();
        declaration_ = nullptr;
    }
    SetOwner(nullptr, 0);
}

void ShadowVolume::SetEffectParameters(platform::fx::Effect* effect, const Camera& camera) const {
    Camera viewer = camera;
    const Matrix4 view = viewer.GetViewMatrix();
    const Matrix4 worldView = world * view;
    const Matrix4 worldViewProjection = worldView * camera.Projection();
    effect->SetMatrix("g_mWorldView", worldView.data());
    effect->SetMatrix("g_mProj", camera.Projection().data());
    effect->SetMatrix("g_mWorldViewProjection", worldViewProjection.data());
    effect->SetMatrix("g_mView", view.data());
    Vector3 light{};
    TransformPoint(light, Vector3{kLightPosition[0], kLightPosition[1], kLightPosition[2]}, view);
    const float lightView[3] = {light.x, light.y, light.z};
    effect->SetValue("g_vLightView", lightView, sizeof lightView);
    effect->SetFloat("g_fFarClip", camera.FarPlane());
    effect->SetInt("g_iNumBones", static_cast<int32_t>(ownerBones_));
}

HResult ShadowVolume::Render(Device* device, const Camera& camera) {
    platform::fx::Effect* effect = effect_.GetEffect();
    if (effect == nullptr) {
        return platform::kOk;
    }
    SetEffectParameters(effect, camera);
    effect->SetTechnique("ShowShadowVolume");
    if (volume_ == nullptr) {
        return platform::kOk;
    }
    device->SetVertexDeclaration(declaration_);
    uint32_t passes = 0;
    if (platform::Failed(effect->Begin(&passes, 0))) {
        return platform::kOk;
    }
    for (uint32_t pass = 0; pass < passes; ++pass) {
        if (platform::Failed(effect->BeginPass(pass))) {
            continue;
        }
        effect->CommitChanges();
        volume_->DrawSubset(0);
        effect->EndPass();
    }
    effect->End();
    return platform::kOk;
}
