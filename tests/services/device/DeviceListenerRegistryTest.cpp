/*
 * Checks a registry that passes device events on to listeners, in the order they were registered.
 * The registry remembers the current device and its back buffer description, so a listener that
 * joins while a device exists is brought up to date at once with a create and a reset call.
 * Listeners write their calls to a shared log, and the tests compare that log with the expected
 * sequence. The registry holds plain pointers, so a listener must leave before it is destroyed if
 * the registry is used afterwards.
 */
#include "services/device/DeviceListenerRegistry.h"

#include "platform/gfx/Direct3D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;
using namespace platform::gfx;

namespace {

// Logs the calls it receives under its own name and answers each with the same fixed result, which
// lets a test choose which listeners fail.
class RecordingListener : public DeviceEventListener {
public:
    RecordingListener(std::string name, std::vector<std::string>* log, HResult result = kOk)
        : name_(std::move(name)), log_(log), result_(result) {}
    HResult OnCreateDevice(Device* device) override {
        log_->push_back(name_ + ".create");
        return result_;
    }
    HResult OnDestroyDevice() override {
        log_->push_back(name_ + ".destroy");
        return result_;
    }
    HResult OnResetDevice(Device* device, const SurfaceDesc* backBuffer) override {
        // The width is logged to show which description arrived; a null one is written as 0.
        log_->push_back(name_ + ".reset " + std::to_string(backBuffer ? backBuffer->width : 0));
        return result_;
    }
    HResult OnLostDevice() override {
        log_->push_back(name_ + ".lost");
        return result_;
    }

private:
    std::string name_;
    std::vector<std::string>* log_;
    HResult result_;
};

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        d3d_ = Direct3DCreate(Backend::Null);
        PresentParameters pp;
        pp.backBufferWidth = 320;
        pp.backBufferHeight = 200;
        ASSERT_EQ(d3d_->CreateDevice(0, DevTypeHal, nullptr, CreateHardwareVertexProcessing, &pp,
                                     &device_),
                  kOk);
    }
    void TearDown() override {
        // The device goes first, before the object that created it.
        device_->Release();
        d3d_->Release();
    }

    Direct3D* d3d_ = nullptr;
    Device* device_ = nullptr;
    DeviceListenerRegistry registry_;
    std::vector<std::string> log_;
};

TEST_F(RegistryTest, ListenerRegisteredBeforeTheDeviceIsCalledOnlyByTheRegistry) {
    RecordingListener a("a", &log_);
    registry_.Register(&a);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(registry_.OnCreateDevice(device_), kOk);
    // No description was passed in, so the registry must have read 320 x 200 from the device's
    // back buffer.
    EXPECT_EQ(registry_.BackBufferDesc().width, 320u);
    EXPECT_EQ(registry_.BackBufferDesc().height, 200u);
    SurfaceDesc desc = registry_.BackBufferDesc();
    registry_.OnResetDevice(device_, &desc);
    registry_.OnLostDevice();
    registry_.OnDestroyDevice();
    EXPECT_EQ(log_, (std::vector<std::string>{"a.create", "a.reset 320", "a.lost", "a.destroy"}));
}

TEST_F(RegistryTest, LateListenerIsCreatedAndResetWithTheStoredDescription) {
    RecordingListener a("a", &log_);
    RecordingListener b("b", &log_);
    registry_.Register(&a);
    registry_.OnCreateDevice(device_);
    SurfaceDesc desc;
    // Differs on purpose from the device's real width of 320: the 800 expected below can come only
    // from the description given at the last reset.
    desc.width = 800;
    registry_.OnResetDevice(device_, &desc);
    log_.clear();
    registry_.Register(&b);
    EXPECT_EQ(log_, (std::vector<std::string>{"b.create", "b.reset 800"}));
    log_.clear();
    registry_.OnLostDevice();
    EXPECT_EQ(log_, (std::vector<std::string>{"a.lost", "b.lost"})) << "appended in order";
}

TEST_F(RegistryTest, AListenerIsRegisteredOnceAndCanLeave) {
    RecordingListener a("a", &log_);
    RecordingListener b("b", &log_);
    registry_.Register(&a);
    registry_.Register(&b);
    // Registering a again adds no second entry, so the count stays at 2 and one Unregister is
    // enough to remove it.
    registry_.Register(&a);
    EXPECT_EQ(registry_.Count(), 2u);
    registry_.Unregister(&a);
    registry_.Unregister(&a); // not registered any more: nothing happens
    EXPECT_EQ(registry_.Count(), 1u);
    registry_.OnCreateDevice(device_);
    registry_.OnLostDevice();
    EXPECT_EQ(log_, (std::vector<std::string>{"b.create", "b.lost"}));
}

TEST_F(RegistryTest, AListenerDestroyedEarlyWithdrawsFromTheProgramsRegistry) {
    DeviceListenerRegistry& program = DeviceListenerRegistry::Instance();
    // This registry is shared by the whole program and may already hold listeners, so counts are
    // compared with this start value.
    const size_t before = program.Count();
    {
        RecordingListener early("early", &log_);
        program.Register(&early);
        EXPECT_EQ(program.Count(), before + 1);
        // Withdraw takes no registry and acts on the program's one. It has to run before the block
        // ends, or the registry would keep a pointer to a dead local.
        DeviceListenerRegistry::Withdraw(&early);
    }
    EXPECT_EQ(program.Count(), before);
}

TEST_F(RegistryTest, AfterDestructionRegistrationIsNotReplayed) {
    registry_.OnCreateDevice(device_);
    registry_.OnDestroyDevice();
    // With the stored device cleared, a later Register finds nothing to replay.
    EXPECT_EQ(registry_.CurrentDevice(), nullptr);
    RecordingListener a("a", &log_);
    registry_.Register(&a);
    EXPECT_TRUE(log_.empty());
}

TEST_F(RegistryTest, ForwardingCallsEveryoneAndReturnsTheLastFailure) {
    struct Case {
        std::vector<HResult> results;
        HResult expected;
    };
    // A later success does not hide an earlier failure, and of two failures the last one wins. The
    // positive 1 is not a failure, so the result is 0 rather than 1.
    const Case cases[] = {{{0, -2, 0}, -2}, {{-2, -5}, -5}, {{0, 0}, 0}, {{1, 0}, 0}};
    for (const Case& c : cases) {
        DeviceListenerRegistry registry;
        std::vector<std::unique_ptr<RecordingListener>> listeners;
        std::vector<std::string> log;
        for (size_t i = 0; i < c.results.size(); ++i) {
            // The registry stores raw pointers. Each listener has its own allocation, so its
            // address stays valid when the vector grows.
            listeners.push_back(
                std::make_unique<RecordingListener>(std::to_string(i), &log, c.results[i]));
            registry.Register(listeners.back().get());
        }
        EXPECT_EQ(registry.OnCreateDevice(device_), c.expected);
        EXPECT_EQ(registry.OnLostDevice(), c.expected);
        EXPECT_EQ(registry.OnResetDevice(device_, &registry.BackBufferDesc()), c.expected);
        EXPECT_EQ(registry.OnDestroyDevice(), c.expected);
        // Four events reach each listener, so three listeners leave 12 entries even when the
        // second one fails every time.
        EXPECT_EQ(log.size(), 4 * c.results.size()) << "a failure does not stop the others";
    }
}

} // namespace
