/*
 * Follows bubbles from their random birth through ageing, pooling and sorting to the quads and
 * draw calls made from them. A pool moves bubbles between a live and a spare list, emitters add to
 * the live one, and rendering writes the sorted live bubbles into a ring of vertices in batches.
 * Ageing depends on the global frame clock, so each test fixes its delta first. The render tests
 * also share the one BubbleSystem instance and must leave it empty.
 */
#include "platform/base/Clock.h"
#include "platform/base/Random.h"
#include "platform/gfx/Constants.h"
#include "platform/gfx/CoreObjects.h"
#include "scene/BubbleSystem.h"
#include "scene/Camera.h"
#include "services/core/FrameClock.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace platform;
using namespace platform::gfx;

// Steps the frame clock's smoothed delta to a fixed value for the test.
class FixedDelta {
public:
    // The manual time source is already in place when the clock is reinitialised, because members
    // are built before this body runs. Reset takes frames per second, so a delta of 0.04 s is
    // passed as 25.
    explicit FixedDelta(double seconds) : scope_(clock_) {
        FrameClock::Instance().ReinitialiseForTest();
        FrameClock::Instance().Reset(1.0 / seconds);
    }
    ~FixedDelta() { FrameClock::Instance().Reset(30.0); }

private:
    // Must stay declared before scope_, which is built from it: members are built in this order
    // and destroyed in reverse.
    ManualTimeSource clock_;
    ScopedTimeSource scope_;
};

// An emitter that puts count bubbles a frame into the pool for frames frames, then finishes;
// it notes every update in the shared log.
class CountingEmitter : public BubbleEmitter {
public:
    // Some tests use an emitter only to carry a position into EmitBubbles and pass a null log.
    // Update writes to the log without a check, so such an emitter must not be added to a pool.
    CountingEmitter(int id, int count, int frames, std::vector<int>* log)
        : id_(id), count_(count), frames_(frames), log_(log) {}
    bool Update(float, BubblePool& pool) override {
        log_->push_back(id_);
        // The finishing update comes after the last emitting one and adds nothing: with frames at
        // 1, the first call emits and the second returns true.
        if (frames_-- <= 0) {
            return true;
        }
        pool.EmitBubbles(count_, *this);
        return false;
    }

private:
    int id_;
    int count_;
    int frames_;
    std::vector<int>* log_;
};

// Maps a random draw from 0 to 32767 onto 0 to 1, both ends included.
float Unit(int value) {
    return static_cast<float>(value) / 32767.0f;
}

TEST(BubbleTest, BirthDrawsPhaseSizeRowThenThePlaceAroundThePoint) {
    const FixedDelta delta(1.0 / 30.0);
    Srand(77);
    // A braced list is evaluated from left to right, so draws[0] is the first number. Seeding
    // again with the same value makes the constructor see the same sequence, and a change in the
    // order of its draws fails the test.
    const int draws[6] = {Rand(), Rand(), Rand(), Rand(), Rand(), Rand()};
    Srand(77);
    const Vector3 at{10.0f, -20.0f, 30.0f};
    const Bubble bubble(at);

    EXPECT_EQ(bubble.phase, static_cast<uint8_t>(Unit(draws[0]) * 255.0f));
    EXPECT_FLOAT_EQ(bubble.size, 1.7f + Unit(draws[1]) * 0.5f);
    EXPECT_FLOAT_EQ(bubble.row, static_cast<float>(draws[2] % 4) * 0.25f);
    // Each coordinate is offset by at most 0.3 of the bubble's size either way: a draw of 0 gives
    // -spread and one of 32767 gives +spread.
    const float spread = 0.3f * bubble.size;
    // The later draws place z, y and x in that order.
    EXPECT_FLOAT_EQ(bubble.position.z, at.z + spread * (2.0f * Unit(draws[3]) - 1.0f));
    EXPECT_FLOAT_EQ(bubble.position.y, at.y + spread * (2.0f * Unit(draws[4]) - 1.0f));
    EXPECT_FLOAT_EQ(bubble.position.x, at.x + spread * (2.0f * Unit(draws[5]) - 1.0f));
    EXPECT_GE(bubble.size, 1.7f);
    EXPECT_LE(bubble.size, 2.2f);
    EXPECT_FLOAT_EQ(bubble.velocity.y, 1.0f);
    EXPECT_NEAR(std::hypot(bubble.velocity.x, bubble.velocity.z), 0.1f, 1e-6f);
    EXPECT_EQ(bubble.life, 0.0f);
    // Life runs from 0 to 1, so a rate of 2/3 per second means 1.5 seconds.
    EXPECT_FLOAT_EQ(bubble.lifeRate, 2.0f / 3.0f);
}

TEST(BubbleTest, LivesOneAndAHalfSecondsRisingAndStepsItsRowEveryTwentiethOfASecond) {
    const FixedDelta delta(0.04);
    Bubble bubble(Vector3{0.0f, 0.0f, 0.0f});
    // The row is random at birth and is set here so that the steps below have known values.
    bubble.row = 0.5f;
    const float startY = bubble.position.y;
    std::vector<float> rows;
    int frames = 0;
    bool dead = false;
    // The limit of 100 frames ends the loop if a bubble never dies.
    while (!dead && frames < 100) {
        dead = bubble.Update();
        ++frames;
        rows.push_back(bubble.row);
    }
    // 1.5 s at 0.04 s a frame: alive for 37 frames, dead at the 38th with life held at 1.
    EXPECT_EQ(frames, 38);
    EXPECT_EQ(bubble.life, 1.0f);
    EXPECT_GT(bubble.position.y, startY + 20.0f);
    // 0.04, 0.08 (step), 0.07 (step), 0.06 (step): the row falls a quarter a step.
    EXPECT_FLOAT_EQ(rows[0], 0.5f);
    // A step takes 0.05 off the timer and keeps the rest: 0.08 leaves 0.03, the next frame makes
    // 0.07, and what is left of that makes 0.06. That is why three frames in a row step.
    EXPECT_FLOAT_EQ(rows[1], 0.25f);
    EXPECT_FLOAT_EQ(rows[2], 0.0f);
    EXPECT_FLOAT_EQ(rows[3], -0.25f);

    // Far below the texture the row starts again at 0.
    Bubble deep(Vector3{0.0f, 0.0f, 0.0f});
    deep.row = -9.9f;
    // The next frame brings the timer to 0.089, which forces a step. It would take the row from
    // -9.9 to -10.15, and the row restarts at 0 instead.
    deep.stepTimer = 0.049f;
    deep.Update();
    EXPECT_EQ(deep.row, 0.0f);
}

TEST(BubblePoolTest, EmissionReusesSpareBubblesFirstWithoutCopying) {
    const FixedDelta delta(0.5);
    BubblePool pool;
    CountingEmitter emitter(0, 0, 0, nullptr);
    emitter.position = Vector3{1.0f, 2.0f, 3.0f};
    pool.EmitBubbles(5, emitter);
    ASSERT_EQ(pool.Live().size(), 5u);
    // Three updates of 0.5 s end every bubble's 1.5 s.
    for (int i = 0; i < 3; ++i) {
        pool.Update();
    }
    ASSERT_EQ(pool.Live().size(), 0u);
    ASSERT_EQ(pool.Spare().size(), 5u);
    // The address is kept to show later that the same bubble object moves between the lists; a
    // copy would have another address.
    const Bubble* firstSpare = &pool.Spare().front();

    // Fewer than the spares: the first ones move and are born again.
    emitter.position = Vector3{50.0f, 60.0f, 70.0f};
    pool.EmitBubbles(2, emitter);
    EXPECT_EQ(pool.Live().size(), 2u);
    EXPECT_EQ(pool.Spare().size(), 3u);
    EXPECT_EQ(&pool.Live().front(), firstSpare);
    for (const Bubble& bubble : pool.Live()) {
        EXPECT_EQ(bubble.life, 0.0f);
        // Reborn bubbles must lie around the emitter's new position, within the birth spread of
        // 0.3 times their size, and not where they died.
        EXPECT_NEAR(bubble.position.y, 60.0f, 0.3f * bubble.size + 1e-4f);
    }
    // More than the spares: all of them, then new ones, appended after the live ones.
    pool.EmitBubbles(7, emitter);
    // Two live bubbles plus seven make nine: the three spares are used up and four bubbles are
    // new.
    EXPECT_EQ(pool.Live().size(), 9u);
    EXPECT_EQ(pool.Spare().size(), 0u);
    EXPECT_EQ(&pool.Live().front(), firstSpare);
    // Nothing for none or fewer.
    pool.EmitBubbles(0, emitter);
    pool.EmitBubbles(-3, emitter);
    EXPECT_EQ(pool.Live().size(), 9u);
}

TEST(BubblePoolTest, EmittersRunInOrderAndLeaveWhenFinished) {
    const FixedDelta delta(0.02);
    BubblePool pool;
    std::vector<int> log;
    pool.AddEmitter(MakeHandle<CountingEmitter>(1, 3, 1, &log));
    pool.AddEmitter(MakeHandle<CountingEmitter>(2, 2, 2, &log));
    pool.AddEmitter(SharedHandle<BubbleEmitter>()); // an empty handle is not kept
    EXPECT_EQ(pool.EmitterCount(), 2u);

    // The first update emits 3 + 2 bubbles. In the second, emitter 1 finishes without emitting and
    // leaves while emitter 2 adds 2, making 7. In the third, emitter 2 finishes. The bubbles are
    // at most 0.06 s old by then, so none dies and upsets the counts.
    pool.Update();
    EXPECT_EQ(pool.Live().size(), 5u);
    pool.Update();
    EXPECT_EQ(pool.Live().size(), 7u);
    EXPECT_EQ(pool.EmitterCount(), 1u);
    pool.Update();
    EXPECT_EQ(pool.EmitterCount(), 0u);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 1, 2, 2}));
}

TEST(BubblePoolTest, SortsBackToFrontAlongTheViewKeepingTiesInOrder) {
    const FixedDelta delta(0.02);
    BubblePool pool;
    CountingEmitter emitter(0, 0, 0, nullptr);
    pool.EmitBubbles(5, emitter);
    const float depths[5] = {3.0f, 9.0f, 3.0f, -1.0f, 9.0f};
    int i = 0;
    std::vector<const Bubble*> order;
    for (Bubble& bubble : pool.Live()) {
        bubble.position = Vector3{static_cast<float>(i), 0.0f, depths[i]};
        order.push_back(&bubble);
        ++i;
    }
    // Along this direction the depth is simply z. The two bubbles at 9 come first, then the two at
    // 3, then the one at -1, with equal depths in their earlier order. Comparing addresses shows
    // that the bubbles change places in the list without being copied.
    pool.SortBackToFront(Vector3{0.0f, 0.0f, 1.0f});
    std::vector<const Bubble*> sorted;
    for (const Bubble& bubble : pool.Live()) {
        sorted.push_back(&bubble);
    }
    EXPECT_EQ(sorted,
              (std::vector<const Bubble*>{order[1], order[4], order[0], order[2], order[3]}));
}

TEST(BubbleQuadTest, FacesTheCameraAndScalesWithAge) {
    Camera camera;
    // The camera looks along +z with y up, so a quad facing it lies in a plane of constant z and
    // its corners differ only in x and y.
    camera.LookAt(Vector3{0.0f, 0.0f, -10.0f}, Vector3{0.0f, 0.0f, 0.0f},
                  Vector3{0.0f, 1.0f, 0.0f});
    const FixedDelta delta(0.02);
    Bubble bubble(Vector3{0.0f, 0.0f, 0.0f});
    bubble.position = Vector3{5.0f, 6.0f, 7.0f};
    bubble.size = 2.0f;
    bubble.row = -0.75f;

    struct Case {
        float life;
        float scale;
    };
    // In the first half of life the scale is 0.8 + 0.2 * life, which gives 0.898 at 0.49. From 0.5
    // on it is 2 * (1 - life), so it jumps to 1 at the middle and shrinks to 0 at the end.
    for (const Case& c : {Case{0.0f, 0.8f}, Case{0.49f, 0.898f}, Case{0.5f, 1.0f},
                          Case{0.75f, 0.5f}, Case{1.0f, 0.0f}}) {
        SCOPED_TRACE(c.life);
        EXPECT_NEAR(BubbleSystem::ScaleAt(c.life), c.scale, 1e-6f);
        bubble.life = c.life;
        BubbleVertex quad[4];
        BubbleSystem::BuildBubbleQuad(quad, bubble, camera);
        // This is half the side of the quad: at life 0.75 it is 0.5 * 2 = 1, so x runs from 4 to
        // 6.
        const float e = c.scale * bubble.size;
        // Up left, up right, down right, down left around the centre.
        const float xs[4] = {-e, e, e, -e};
        const float ys[4] = {e, e, -e, -e};
        const float us[4] = {0.0f, 1.0f, 1.0f, 0.0f};
        // A quad covers a quarter of the texture's height, from the row to the row + 0.25.
        // Negative rows go into the vertices as they are.
        const float vs[4] = {-0.75f, -0.75f, -0.5f, -0.5f};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(quad[k].x, 5.0f + xs[k], 1e-5f);
            EXPECT_NEAR(quad[k].y, 6.0f + ys[k], 1e-5f);
            EXPECT_NEAR(quad[k].z, 7.0f, 1e-5f);
            EXPECT_EQ(quad[k].u, us[k]);
            EXPECT_EQ(quad[k].v, vs[k]);
            EXPECT_EQ(quad[k].color, 0xFFFFFFFFu);
        }
    }
}

// The bubble system on the null device, its buffers made by a reset and released at the end.
class BubbleRenderTest : public testing_support::NullDeviceFixture {
protected:
    BubbleRenderTest() : delta_(0.02) {
        // The instance outlives each test, so bubbles left in its pool would add to the counts
        // below.
        system().Pool().Live().clear();
        camera_.LookAt(Vector3{0.0f, 0.0f, -50.0f}, Vector3{0.0f, 0.0f, 0.0f},
                       Vector3{0.0f, 1.0f, 0.0f});
    }
    ~BubbleRenderTest() override {
        // Cleaning up in the destructor also covers a test that an ASSERT ended early, so its
        // buffers and bubbles do not reach the next one.
        system().OnLostDevice();
        system().OnDestroyDevice();
        system().Pool().Live().clear();
    }

    static BubbleSystem& system() { return BubbleSystem::Instance(); }

    void Emit(int n) {
        CountingEmitter emitter(0, 0, 0, nullptr);
        system().Pool().EmitBubbles(n, emitter);
    }

    std::vector<RecordedDraw> IndexedDraws() const {
        std::vector<RecordedDraw> draws;
        // Only indexed draws are kept, the kind the bubble batches use.
        for (const RecordedDraw& draw : null_->Draws()) {
            if (draw.call.indexed) {
                draws.push_back(draw);
            }
        }
        return draws;
    }

    uint32_t StageState(TextureStageStateType type) {
        uint32_t value = 0;
        device_->GetTextureStageState(0, type, &value);
        return value;
    }

    FixedDelta delta_;
    Camera camera_;
};

TEST_F(BubbleRenderTest, ResetMakesTheVertexRingAndTheQuadIndices) {
    ASSERT_EQ(system().OnResetDevice(device_, nullptr), kOk);
    VertexBuffer* vertices = system().Vertices();
    ASSERT_NE(vertices, nullptr);
    VertexBufferDesc vertexDesc;
    vertices->GetDesc(&vertexDesc);
    // Three batches of 128 quads with 4 vertices each make 1536. A vertex takes 24 bytes: three
    // floats, a colour and two texture coordinates.
    EXPECT_EQ(vertexDesc.size, 1536u * 24u);
    EXPECT_EQ(vertexDesc.usage, UsageDynamic | UsageWriteOnly);
    EXPECT_EQ(vertexDesc.fvf, 0x142u);
    EXPECT_EQ(vertexDesc.pool, PoolDefault);

    auto* indices = static_cast<CoreBuffer<IndexBuffer>*>(system().Indices());
    ASSERT_NE(indices, nullptr);
    // The indices cover one batch only, 128 quads of 6 two-byte indices, and every batch reuses
    // them with another base vertex. The last quad starts at vertex 508 and ends at 511.
    ASSERT_EQ(indices->Length(), 128u * 6u * 2u);
    const auto* words = reinterpret_cast<const uint16_t*>(indices->Bytes().data());
    for (uint16_t q : {0, 1, 127}) {
        const uint16_t b = static_cast<uint16_t>(4 * q);
        const std::vector<uint16_t> expected = {
            b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
            b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
        EXPECT_EQ(std::vector<uint16_t>(words + 6 * q, words + 6 * q + 6), expected) << q;
    }
    EXPECT_EQ(system().OnLostDevice(), kOk);
    EXPECT_EQ(system().Vertices(), nullptr);
    EXPECT_EQ(system().Indices(), nullptr);
}

TEST_F(BubbleRenderTest, ThreeHundredBubblesDrawInBatchesOf128AroundTheRing) {
    ASSERT_EQ(system().OnResetDevice(device_, nullptr), kOk);
    Emit(300);
    null_->ClearRecord();
    ASSERT_EQ(system().Render(device_, camera_), kOk);

    const std::vector<RecordedDraw> draws = IndexedDraws();
    ASSERT_EQ(draws.size(), 3u);
    // Bases count vertices, so each full batch moves on by 128 * 4 = 512. The 300 bubbles split
    // into 128, 128 and 44, and the last batch draws 176 vertices as 88 triangles.
    const int32_t bases[3] = {0, 512, 1024};
    const uint32_t quads[3] = {128, 128, 44};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(draws[i].call.type, PtTriangleList);
        EXPECT_EQ(draws[i].call.baseVertex, bases[i]);
        EXPECT_EQ(draws[i].call.minIndex, 0u);
        EXPECT_EQ(draws[i].call.numVertices, 4 * quads[i]);
        EXPECT_EQ(draws[i].call.startIndex, 0u);
        EXPECT_EQ(draws[i].call.primitiveCount, 2 * quads[i]);
        EXPECT_EQ(draws[i].stream0, system().Vertices());
        EXPECT_EQ(draws[i].stream0Stride, 24u);
        EXPECT_EQ(draws[i].indices, system().Indices());
        EXPECT_EQ(draws[i].fvf, 0x142u);
        // Fog off, alpha blended, the texture alone, world at rest.
        EXPECT_EQ(draws[i].renderStates[RsFogEnable], 0u);
        EXPECT_EQ(draws[i].renderStates[RsAlphaBlendEnable], 1u);
        EXPECT_EQ(draws[i].renderStates[RsSrcBlend], BlendSrcAlpha);
        EXPECT_EQ(draws[i].renderStates[RsDestBlend], BlendInvSrcAlpha);
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(draws[i].world[k], ::IdentityMatrix()->data()[k]);
        }
    }
    // Stage 0 modulates again for what follows.
    EXPECT_EQ(StageState(TssColorOp), TopModulate);
    EXPECT_EQ(StageState(TssAlphaOp), TopModulate);
    // The last batch was locked without overwriting what the first two draws use.
    auto* ring = static_cast<CoreBuffer<VertexBuffer>*>(system().Vertices());
    EXPECT_EQ(ring->LastLockFlags(), LockNoOverwrite);
    // Every quad of the third batch faces the camera: its corners span the bubble's size.
    const auto* written = reinterpret_cast<const BubbleVertex*>(ring->Bytes().data());
    // Vertex 1024 opens the third batch, and 1026 is the corner diagonally across the same quad. A
    // newborn bubble has scale 0.8 and a size of at least 1.7, so the quad is at least 2 * 0.8 *
    // 1.7 = 2.72 wide.
    const BubbleVertex& corner = written[1024];
    const BubbleVertex& opposite = written[1026];
    EXPECT_GT(opposite.x - corner.x, 2.0f * 0.8f * 1.7f - 1e-3f);
    EXPECT_EQ(corner.z, opposite.z);
}

TEST_F(BubbleRenderTest, ThreeFullBatchesLockTheRingAgainWithDiscardAndDrawNoMore) {
    ASSERT_EQ(system().OnResetDevice(device_, nullptr), kOk);
    Emit(384);
    null_->ClearRecord();
    ASSERT_EQ(system().Render(device_, camera_), kOk);
    const std::vector<RecordedDraw> draws = IndexedDraws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[2].call.baseVertex, 1024);
    EXPECT_EQ(draws[2].call.primitiveCount, 256u);
    auto* ring = static_cast<CoreBuffer<VertexBuffer>*>(system().Vertices());
    // Three full batches fill all 1536 vertices, so the ring is locked once more from its start,
    // with discard. No bubbles are left by then, and there is no fourth draw.
    EXPECT_EQ(ring->LastLockFlags(), LockDiscard);
}

TEST_F(BubbleRenderTest, DrawsNothingWithoutBubblesOrBuffers) {
    ASSERT_EQ(system().OnResetDevice(device_, nullptr), kOk);
    null_->ClearRecord();
    EXPECT_EQ(system().Render(device_, camera_), kOk);
    EXPECT_TRUE(null_->Draws().empty());
    // With no live bubbles, Render returns before it touches any render state, and it still
    // reports kOk.
    EXPECT_EQ(null_->CountCalls("SetRenderState"), 0u);

    system().OnLostDevice();
    Emit(3);
    EXPECT_EQ(system().Render(device_, camera_), kOk);
    EXPECT_TRUE(null_->Draws().empty());
}

TEST_F(BubbleRenderTest, BackToFrontOrderReachesTheVertices) {
    ASSERT_EQ(system().OnResetDevice(device_, nullptr), kOk);
    Emit(3);
    // The bubbles are placed at -20, 0 and 20. The camera at -50 looks along +z, so this is
    // nearest first, the reverse of the order in which they must be written.
    float z = -20.0f;
    for (Bubble& bubble : system().Pool().Live()) {
        bubble.position = Vector3{0.0f, 0.0f, z};
        bubble.life = 0.0f;
        z += 20.0f;
    }
    ASSERT_EQ(system().Render(device_, camera_), kOk);
    auto* ring = static_cast<CoreBuffer<VertexBuffer>*>(system().Vertices());
    const auto* written = reinterpret_cast<const BubbleVertex*>(ring->Bytes().data());
    // Farthest from the camera first.
    EXPECT_FLOAT_EQ(written[0].z, 20.0f);
    EXPECT_FLOAT_EQ(written[4].z, 0.0f);
    EXPECT_FLOAT_EQ(written[8].z, -20.0f);
}

} // namespace
