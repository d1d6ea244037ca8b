/*
 * Runs the debug drawing helpers, the render state scopes and the box editor on a null device that
 * records the calls it receives, and checks the recording instead of pixels. A recorded draw
 * carries a snapshot of its world matrix, textures and render states, so a test can tell the state
 * during the draw from the state the device holds afterwards. The recording grows until
 * ClearRecord() empties it, so setup calls count and draw indices run on unless a test clears them
 * away first. The last test needs no device and checks the editor's corner table by bit
 * arithmetic.
 */
#include "models/BoxManipulator.h"
#include "models/DebugDraw.h"
#include "models/RenderStateScope.h"

#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace gfx = platform::gfx;

namespace {

// Copies the sixteen recorded elements in their own order, so row 3 of the result is the
// translation and rows 0 to 2 are the scaled and turned box axes.
Matrix4 WorldOf(const gfx::RecordedDraw& draw) {
    Matrix4 world;
    for (int i = 0; i < 16; ++i) {
        world.m[i] = draw.world[i];
    }
    return world;
}

// Only x, y and z are compared; the fourth element of the row goes unchecked. The absolute
// tolerance absorbs rounding such as the tiny cosine left by a quarter turn.
void ExpectRow(const Matrix4& m, int row, const Vector3& expected) {
    const Vector3 actual = m.GetRow(row);
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << "row " << row;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << "row " << row;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << "row " << row;
}

class DebugDrawTest : public NullDeviceFixture {
protected:
    // Counts writes of one state whatever value they carry, including those the test itself made
    // since the recording was last cleared. The name is tested first, so args[0] is read only for
    // SetRenderState calls.
    size_t SetRenderStateCalls(gfx::RenderStateType state) const {
        size_t count = 0;
        for (const gfx::RecordedCall& call : null_->Calls()) {
            if (call.name == "SetRenderState" && call.args[0] == state) {
                ++count;
            }
        }
        return count;
    }
};

} // namespace

TEST_F(DebugDrawTest, UnitShapesDrawAsIndexedTriangleListsFromUserMemory) {
    // Both tables are indexed by shape code. The counts are indices, not triangles: 672 indices
    // must be recorded as 672 / 3 = 224 primitives, and 36 as 12.
    const int expectedIndices[kUnitShapeCount] = {672, 36, 192, 6, 36};
    const int expectedVertices[kUnitShapeCount] = {121, 8, 36, 4, 8};
    for (int code = 0; code < kUnitShapeCount; ++code) {
        SCOPED_TRACE(code);
        // Without this the draws of earlier codes would remain and the check for exactly one draw
        // would fail from the second shape on.
        null_->ClearRecord();
        ASSERT_EQ(DrawUnitShape(device_, code), platform::kOk);
        ASSERT_EQ(null_->Draws().size(), 1u);
        const gfx::RecordedDraw& draw = null_->Draws().back();
        EXPECT_EQ(draw.fvf, 0x112u);
        EXPECT_EQ(draw.call.type, gfx::PtTriangleList);
        EXPECT_TRUE(draw.call.indexed);
        EXPECT_EQ(draw.call.userIndexFormat, gfx::FmtIndex32);
        EXPECT_EQ(draw.call.userStride, 32u);
        EXPECT_EQ(draw.call.primitiveCount, static_cast<uint32_t>(expectedIndices[code] / 3));
        EXPECT_EQ(draw.call.numVertices, static_cast<uint32_t>(expectedVertices[code]));
        // These compare addresses, not contents: the draw has to pass the shared shape's own
        // arrays, not a copy of them.
        EXPECT_EQ(draw.call.userIndices, GetUnitShape(code)->Indices());
        EXPECT_EQ(draw.call.userVertices, GetUnitShape(code)->Vertices());
    }
    // The shapes are built once and shared.
    EXPECT_EQ(GetUnitShape(UnitSphere), GetUnitShape(UnitSphere));
    // The reversed box is wound the other way.
    EXPECT_EQ(GetUnitShape(UnitBoxReversed)->Indices()[1], 2u);
}

TEST_F(DebugDrawTest, UnknownShapeCodesFailAndDrawNothing) {
    // Tries both ends of the range: 5 is the first code after the valid 0 to 4, and -1 lies below
    // it. The lookup answers null for the same codes that make the draw fail.
    for (int code : {5, -1, 100}) {
        SCOPED_TRACE(code);
        null_->ClearRecord();
        EXPECT_EQ(DrawUnitShape(device_, code), platform::kFail);
        EXPECT_TRUE(null_->Draws().empty());
        EXPECT_EQ(GetUnitShape(code), nullptr);
    }
}

// Empty geometry is not an error: unlike an unknown shape code it returns kOk, yet no draw call
// may reach the device. The grid has 3 cells one way and 0 the other, so it too has no triangles.
TEST_F(DebugDrawTest, GeometryWithoutTrianglesDrawsNothing) {
    const SphereGeometry empty(1, 1.0f);
    EXPECT_EQ(DrawPrimitiveMesh(device_, empty), platform::kOk);
    const GridGeometry row(3, 0, 1.0f, 1.0f, Vector3{});
    EXPECT_EQ(DrawPrimitiveMesh(device_, row), platform::kOk);
    EXPECT_TRUE(null_->Draws().empty());
}

// Length 4 and thickness 0.1: boxes 4 long and 0.4 thick, each from the origin along its axis,
// placed by the matrix, in red, green and blue; texture stage 0 cleared first.
TEST_F(DebugDrawTest, AxisGizmoBoxesRunFromTheOriginAlongEachAxis) {
    gfx::Texture* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, gfx::FmtA8R8G8B8, gfx::PoolManaged, &texture),
              platform::kOk);
    // A texture is bound first so that the null stage 0 seen in each draw must come from the gizmo
    // and not from a device that never had one.
    device_->SetTexture(0, texture);
    null_->ClearRecord();

    Matrix4 placement;
    placement.SetRow(3, {10.0f, 20.0f, 30.0f});
    ASSERT_EQ(DrawAxisGizmo(device_, placement, 4.0f, 0.1f), platform::kOk);
    ASSERT_EQ(null_->Draws().size(), 3u);
    // Each box is centred half its length along its own axis from the placement's origin: for x
    // that is 10 + 4 / 2 = 12, with y and z left at 20 and 30.
    const Vector3 centres[3] = {
        {12.0f, 20.0f, 30.0f}, {10.0f, 22.0f, 30.0f}, {10.0f, 20.0f, 32.0f}};
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        const gfx::RecordedDraw& draw = null_->Draws()[axis];
        EXPECT_EQ(draw.textures[0], nullptr);
        EXPECT_EQ(draw.call.primitiveCount, 12u);
        const Matrix4 world = WorldOf(draw);
        for (int row = 0; row < 3; ++row) {
            Vector3 expected;
            // The placement has no rotation, so each of the first three rows has one non-zero
            // element. For the x box they are (4, 0, 0), (0, 0.4, 0) and (0, 0, 0.4).
            const float size = row == axis ? 4.0f : 0.4f;
            expected = {row == 0 ? size : 0.0f, row == 1 ? size : 0.0f, row == 2 ? size : 0.0f};
            ExpectRow(world, row, expected);
        }
        ExpectRow(world, 3, centres[axis]);
    }
    // One material per axis, set before its box.
    std::vector<std::string> order;
    // Keeps just the two calls whose order matters, so transforms and other state calls in between
    // do not affect the comparison.
    for (const gfx::RecordedCall& call : null_->Calls()) {
        if (call.name == "SetMaterial" || call.name == "DrawIndexedPrimitiveUP") {
            order.push_back(call.name);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"SetMaterial", "DrawIndexedPrimitiveUP",
                                               "SetMaterial", "DrawIndexedPrimitiveUP",
                                               "SetMaterial", "DrawIndexedPrimitiveUP"}));
    // The device still holds the material of the last box, so reading it back shows that the blue
    // one came last.
    gfx::Material last;
    device_->GetMaterial(&last);
    EXPECT_FLOAT_EQ(last.diffuse.b, 1.0f);
    EXPECT_FLOAT_EQ(last.diffuse.r, 0.0f);
    EXPECT_FLOAT_EQ(last.ambient.b, 1.0f);
    EXPECT_FLOAT_EQ(last.diffuse.a, 1.0f);
    device_->SetTexture(0, nullptr);
    texture->Release();
}

// A rotated gizmo turns its boxes with the matrix: the x box of a gizmo turned a quarter about z
// runs along +y.
TEST_F(DebugDrawTest, AxisGizmoFollowsTheMatrixRotation) {
    Matrix4 turned;
    turned.SetAxisAngle({0.0f, 0.0f, 1.0f}, 3.14159265f / 2.0f, true);
    ASSERT_EQ(DrawAxisGizmo(device_, turned, 2.0f, 0.5f), platform::kOk);
    const Matrix4 world = WorldOf(null_->Draws()[0]);
    // The unturned x box would have row 0 at (2, 0, 0) and its centre at (1, 0, 0); the quarter
    // turn carries these to (0, 2, 0) and (0, 1, 0).
    ExpectRow(world, 0, {0.0f, 2.0f, 0.0f});
    ExpectRow(world, 3, {0.0f, 1.0f, 0.0f});
}

TEST_F(DebugDrawTest, DrawBoxScalesTheUnitBoxToTheBoundsAndGuardsTheCullMode) {
    BoundingBox box;
    box.min = {-1.0f, 0.0f, 2.0f};
    box.max = {3.0f, 2.0f, 4.0f};
    Matrix4 placement;
    placement.SetRow(3, {0.0f, 0.0f, 10.0f});
    // Starts from the opposite of the forced mode, so that both the change and the return to the
    // caller's value can be seen.
    device_->SetRenderState(gfx::RsCullMode, gfx::CullCcw);

    ASSERT_EQ(DrawBox(device_, box, placement, true), platform::kOk);
    ASSERT_EQ(null_->Draws().size(), 1u);
    const gfx::RecordedDraw& forced = null_->Draws()[0];
    EXPECT_EQ(forced.renderStates[gfx::RsCullMode], static_cast<uint32_t>(gfx::CullCw));
    EXPECT_EQ(forced.call.userIndices, GetUnitShape(UnitBox)->Indices());
    const Matrix4 world = WorldOf(forced);
    // The scale is the size of the bounds, 3 - (-1) = 4 on x and 2 on y and z. The centre (1, 1,
    // 3) is then moved by the placement, giving z = 3 + 10 = 13.
    ExpectRow(world, 0, {4.0f, 0.0f, 0.0f});
    ExpectRow(world, 1, {0.0f, 2.0f, 0.0f});
    ExpectRow(world, 2, {0.0f, 0.0f, 2.0f});
    ExpectRow(world, 3, {1.0f, 1.0f, 13.0f});
    EXPECT_EQ(RenderState(gfx::RsCullMode), static_cast<uint32_t>(gfx::CullCcw));

    ASSERT_EQ(DrawBox(device_, box, placement, false), platform::kOk);
    // The recording was not cleared, so this is the second draw. Passing false leaves the caller's
    // mode in force during the draw.
    EXPECT_EQ(null_->Draws()[1].renderStates[gfx::RsCullMode], static_cast<uint32_t>(gfx::CullCcw));
    EXPECT_EQ(SetRenderStateCalls(gfx::RsCullMode), 3u); // The caller's, forced, given back.
}

TEST_F(DebugDrawTest, DrawLineIsOneLineFromUserMemoryInWorldSpace) {
    gfx::Shader* shader = nullptr;
    ASSERT_EQ(device_->CreateVertexShader("void main() {}", &shader), platform::kOk);
    // The shader and the shifted world matrix are left on the device on purpose. The end points
    // are already in world space, so a leftover shift of 5 would move the line, and the draw must
    // be seen without either.
    device_->SetVertexShader(shader);
    Matrix4 moved;
    moved.SetRow(3, {5.0f, 5.0f, 5.0f});
    device_->SetTransform(gfx::TsWorld, moved.data());

    ASSERT_EQ(DrawLine(device_, {1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}), platform::kOk);
    ASSERT_EQ(null_->Draws().size(), 1u);
    const gfx::RecordedDraw& draw = null_->Draws()[0];
    EXPECT_EQ(draw.call.type, gfx::PtLineList);
    EXPECT_EQ(draw.call.primitiveCount, 1u);
    EXPECT_EQ(draw.call.userIndexFormat, gfx::FmtIndex16);
    EXPECT_EQ(draw.call.userStride, 32u);
    EXPECT_EQ(draw.fvf, 0x112u);
    EXPECT_EQ(draw.vertexShader, nullptr);
    ExpectRow(WorldOf(draw), 3, {0.0f, 0.0f, 0.0f});
    shader->Release();
}

TEST_F(DebugDrawTest, RenderStateScopesForceAndGiveBackOnEveryExit) {
    struct Case {
        const char* name;
        gfx::RenderStateType state;
        // The value the caller had set, which has to come back, followed by the value the scope
        // forces.
        uint32_t before;
        uint32_t inside;
    };
    // Two starting values per state show that the scope restores what it found and not a fixed
    // default.
    const Case cases[] = {
        {"wireframe from solid", gfx::RsFillMode, gfx::FillSolid, gfx::FillWireframe},
        {"wireframe from point", gfx::RsFillMode, gfx::FillPoint, gfx::FillWireframe},
        {"cull cw from ccw", gfx::RsCullMode, gfx::CullCcw, gfx::CullCw},
        {"cull cw from none", gfx::RsCullMode, gfx::CullNone, gfx::CullCw},
    };
    // The scope is held and destroyed through a RenderStateScope pointer, so giving the state back
    // has to work through the base type as well.
    const auto enter = [this](gfx::RenderStateType state) -> std::unique_ptr<RenderStateScope> {
        if (state == gfx::RsFillMode) {
            return std::make_unique<WireframeScope>(device_);
        }
        return std::make_unique<CullModeGuard>(device_);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_->SetRenderState(c.state, c.before);
        // Normal exit.
        {
            const auto scope = enter(c.state);
            EXPECT_EQ(RenderState(c.state), c.inside);
            EXPECT_EQ(scope->Saved(), c.before);
        }
        EXPECT_EQ(RenderState(c.state), c.before);
        // Early return.
        const auto early = [&](bool leave) {
            const auto scope = enter(c.state);
            if (leave) {
                return;
            }
            // Reached only if the early return was not taken, which would make the check after the
            // call meaningless.
            ADD_FAILURE();
        };
        early(true);
        EXPECT_EQ(RenderState(c.state), c.before);
        // An exception through the scope.
        try {
            const auto scope = enter(c.state);
            // The exception is caught just below, so unwinding destroys the scope, and with it
            // restores the state, before the check after the handler.
            throw std::runtime_error("draw failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(RenderState(c.state), c.before);
        // Nested scopes: the inner one finds the forced value and leaves it.
        {
            // Scopes end in reverse order: the inner one gives back the forced value it saved, and
            // only the outer one brings back the caller's. From solid, the fill mode stays
            // wireframe until the outer scope ends.
            const auto outer = enter(c.state);
            {
                const auto inner = enter(c.state);
                EXPECT_EQ(inner->Saved(), c.inside);
            }
            EXPECT_EQ(RenderState(c.state), c.inside);
        }
        EXPECT_EQ(RenderState(c.state), c.before);
    }
}

TEST_F(DebugDrawTest, ScopesWriteNothingWhenTheStateAlreadyHasTheValue) {
    device_->SetRenderState(gfx::RsFillMode, gfx::FillWireframe);
    device_->SetRenderState(gfx::RsCullMode, gfx::CullCw);
    // Drops the two setup writes, so the zero count below covers both entering and leaving the
    // scopes.
    null_->ClearRecord();
    {
        const WireframeScope wireframe(device_);
        const CullModeGuard cull(device_);
    }
    EXPECT_EQ(null_->CountCalls("SetRenderState"), 0u);
    // The cull guard may force another mode; a null device makes a scope that does nothing.
    {
        const CullModeGuard ccw(device_, gfx::CullCcw);
        EXPECT_EQ(RenderState(gfx::RsCullMode), static_cast<uint32_t>(gfx::CullCcw));
        const WireframeScope none(nullptr);
    }
    EXPECT_EQ(RenderState(gfx::RsCullMode), static_cast<uint32_t>(gfx::CullCw));
}

TEST_F(DebugDrawTest, BoxEditorDrawsItsCornerBoxInWireframe) {
    BoxManipulator editor;
    // Kept to compare with the recorded draw, which must use the editor's own corner array.
    // Corners 0 and 7 are opposite ends of a box from -0.5 to 0.5.
    const PrimitiveVertex* corners = editor.Corners().Vertices();
    EXPECT_FLOAT_EQ(corners[0].position.x, -0.5f);
    EXPECT_FLOAT_EQ(corners[7].position.z, 0.5f);
    device_->SetRenderState(gfx::RsFillMode, gfx::FillSolid);

    ASSERT_EQ(editor.Draw(device_), platform::kOk);
    ASSERT_EQ(null_->Draws().size(), 1u);
    const gfx::RecordedDraw& draw = null_->Draws()[0];
    // The snapshot shows wireframe during the draw, while the device is back to solid afterwards.
    // The material, in contrast, stays set after Draw() and is read back below.
    EXPECT_EQ(draw.renderStates[gfx::RsFillMode], static_cast<uint32_t>(gfx::FillWireframe));
    EXPECT_EQ(draw.call.primitiveCount, 12u);
    EXPECT_EQ(draw.call.userVertices, corners);
    EXPECT_EQ(RenderState(gfx::RsFillMode), static_cast<uint32_t>(gfx::FillSolid));
    gfx::Material material;
    device_->GetMaterial(&material);
    EXPECT_FLOAT_EQ(material.diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(material.diffuse.b, 0.5f);
    EXPECT_FLOAT_EQ(material.ambient.g, 1.0f);
}

// The corner across axis k has bit 2 - k inverted; the opposite corner has every bit inverted.
TEST(BoxManipulatorTest, NeighbourTableFlipsOneBitPerAxis) {
    // For corner 5, binary 101, the neighbours across x, y and z are 1, 7 and 4, and the opposite
    // corner is 2. Each step undoes itself when repeated.
    for (int corner = 0; corner < 8; ++corner) {
        SCOPED_TRACE(corner);
        EXPECT_EQ(BoxManipulator::NeighbourCorner(corner, BoxManipulator::AcrossX), corner ^ 4);
        EXPECT_EQ(BoxManipulator::NeighbourCorner(corner, BoxManipulator::AcrossY), corner ^ 2);
        EXPECT_EQ(BoxManipulator::NeighbourCorner(corner, BoxManipulator::AcrossZ), corner ^ 1);
        EXPECT_EQ(BoxManipulator::NeighbourCorner(corner, BoxManipulator::Opposite), corner ^ 7);
    }
}
