/*
 * Exercises strong and weak handles that share a counted block, along with a holder, a scope guard
 * and the Loki smart pointer. An object dies with its last strong handle, while the block stays as
 * long as a weak handle still refers to it. Tests that follow lifetimes pass a live counter to the
 * tracked objects, so destruction can be checked without touching a dead object.
 */
#include "services/core/Handles.h"

#include "services/core/ScopeGuard.h"
#include "services/core/SmartPtr.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Counts its live instances, so tests see exactly when an object is destroyed.
class Tracked {
public:
    explicit Tracked(int* live) : live_(live) { ++*live_; }
    virtual ~Tracked() { --*live_; }
    virtual int Kind() const { return 1; }

private:
    int* live_;
};

class TrackedChild : public Tracked {
public:
    using Tracked::Tracked;
    int Kind() const override { return 2; }
};

TEST(HandlesTest, StrongCopiesShareOneBlock) {
    int live = 0;
    {
        SharedHandle<Tracked> first(new Tracked(&live));
        EXPECT_EQ(first.StrongCount(), 1);
        // A strong handle adds one to both counts, so a fresh one reads 1 and 1, and a copy makes
        // that 2 and 2.
        EXPECT_EQ(first.WeakCount(), 1);
        {
            SharedHandle<Tracked> second(first);
            EXPECT_EQ(first.StrongCount(), 2);
            EXPECT_EQ(first.WeakCount(), 2);
            SharedHandle<Tracked> third;
            third = second;
            // Self-assignment must leave the counts alone: first, second and third still make 3.
            third = third;
            EXPECT_EQ(first.StrongCount(), 3);
            EXPECT_EQ(third.Get(), first.Get());
        }
        EXPECT_EQ(first.StrongCount(), 1);
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0);
}

TEST(HandlesTest, WeakHandleOutlivesItsObject) {
    int live = 0;
    WeakHandle<Tracked> weak;
    EXPECT_FALSE(weak.IsLive());
    {
        SharedHandle<Tracked> strong = MakeHandle<Tracked>(&live);
        weak = strong;
        EXPECT_EQ(strong.StrongCount(), 1);
        // One count comes from strong itself and one from weak, which leaves the strong count at
        // 1.
        EXPECT_EQ(strong.WeakCount(), 2);
        ASSERT_TRUE(weak.IsLive());
        {
            SharedHandle<Tracked> locked = weak.Lock();
            EXPECT_EQ(locked.Get(), strong.Get());
            EXPECT_EQ(strong.StrongCount(), 2);
            EXPECT_EQ(strong.WeakCount(), 3);
        }
        WeakHandle<Tracked> copy(weak);
        // locked has gone by now, so the three are strong, weak and copy.
        EXPECT_EQ(copy.WeakCount(), 3);
    }
    // The object is gone, the block stays with the weak handle {0, 1}.
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(weak.IsLive());
    EXPECT_EQ(weak.StrongCount(), 0);
    EXPECT_EQ(weak.WeakCount(), 1);
    EXPECT_EQ(weak.Get(), nullptr);
    // Locking a dead handle gives an empty handle and never revives the object.
    SharedHandle<Tracked> none = SharedHandle<Tracked>::FromWeak(weak);
    EXPECT_FALSE(none);
    // This 1 belongs to the empty handle's own new block; the dead block's strong count stays 0.
    EXPECT_EQ(none.StrongCount(), 1);
    EXPECT_EQ(weak.StrongCount(), 0);
}

TEST(HandlesTest, EmptyHandlesOwnTheirBlocks) {
    SharedHandle<Tracked> strong;
    EXPECT_FALSE(strong);
    EXPECT_EQ(strong.StrongCount(), 1);
    EXPECT_EQ(strong.WeakCount(), 1);
    WeakHandle<Tracked> weak;
    EXPECT_EQ(weak.StrongCount(), 0);
    EXPECT_EQ(weak.WeakCount(), 1);
    WeakHandle<Tracked> fromEmpty(strong);
    // A weak handle made from an empty strong one joins that handle's block instead of making its
    // own: 1 + 1 = 2.
    EXPECT_EQ(strong.WeakCount(), 2);
    // An empty strong handle's block counts as live, but there is nothing to use.
    EXPECT_TRUE(fromEmpty.IsLive());
    EXPECT_EQ(fromEmpty.Get(), nullptr);
    HandleHolder<Tracked> holder;
    EXPECT_FALSE(holder);
    EXPECT_EQ(holder.Handle().StrongCount(), 1);
}

TEST(HandlesTest, BaseHandlesOfDerivedObjects) {
    int live = 0;
    SharedHandle<TrackedChild> child = MakeHandle<TrackedChild>(&live);
    SharedHandle<Tracked> base(child);
    WeakHandle<Tracked> weakBase(child);
    EXPECT_EQ(child.StrongCount(), 2);
    EXPECT_EQ(base->Kind(), 2);
    EXPECT_EQ(DynamicHandleCast<TrackedChild>(base).Get(), child.Get());
    // The temporary made by the cast is the third owner, beside child and base.
    EXPECT_EQ(StaticHandleCast<TrackedChild>(base).StrongCount(), 3);
    SharedHandle<Tracked> plain = MakeHandle<Tracked>(&live);
    EXPECT_FALSE(DynamicHandleCast<TrackedChild>(plain));
    child.Reset();
    // base still owns the derived object, so two are alive: that one and plain.
    EXPECT_EQ(live, 2);
    base.Reset();
    EXPECT_EQ(live, 1);
    EXPECT_FALSE(weakBase.IsLive());
}

TEST(HandlesTest, HandlesKeyOrderedContainers) {
    int live = 0;
    std::map<WeakHandle<Tracked>, int> byObject;
    SharedHandle<Tracked> a = MakeHandle<Tracked>(&live);
    SharedHandle<Tracked> b = MakeHandle<Tracked>(&live);
    byObject[WeakHandle<Tracked>(a)] = 1;
    byObject[WeakHandle<Tracked>(b)] = 2;
    // Handles to the same object are equal as keys, so this replaces the 1 stored above and the
    // map keeps two entries.
    byObject[WeakHandle<Tracked>(a)] = 3;
    ASSERT_EQ(byObject.size(), 2u);
    EXPECT_EQ(byObject[WeakHandle<Tracked>(a)], 3);
    // One count is a itself and the other is the key in the map; the temporary keys are gone.
    EXPECT_EQ(a.WeakCount(), 2);
    byObject.clear();
    EXPECT_EQ(a.WeakCount(), 1);
}

// A holder's resource is the wrapped interface of its object.
struct Resource {
    int id = 0;
};
class ResourceOwner {
public:
    explicit ResourceOwner(Resource* resource) : resource_(resource) {}
    virtual ~ResourceOwner() = default;
    Resource* GetResource() const { return resource_; }

private:
    Resource* resource_;
};

TEST(HandlesTest, HolderGivesTheWrappedResource) {
    Resource resource;
    HandleHolder<ResourceOwner> empty;
    EXPECT_EQ(empty.GetResource(), nullptr);
    HandleHolder<ResourceOwner> holder(MakeHandle<ResourceOwner>(&resource));
    EXPECT_EQ(holder.GetResource(), &resource);
    // The temporary handle passed in has gone, which leaves the holder as sole owner until the
    // copy below joins it.
    EXPECT_EQ(holder.Handle().StrongCount(), 1);
    HandleHolder<ResourceOwner> copy = holder;
    EXPECT_EQ(holder.Handle().StrongCount(), 2);
}

void CountCall(int* calls) {
    ++*calls;
}

TEST(HandlesTest, ScopeGuardCallsUnlessDismissed) {
    int calls = 0;
    { auto guard = MakeScopeGuard(&calls, &CountCall); }
    EXPECT_EQ(calls, 1);
    {
        auto guard = MakeScopeGuard(&calls, &CountCall);
        guard.Dismiss();
    }
    EXPECT_EQ(calls, 1);
}

TEST(HandlesTest, LokiSmartPtrSharesOneCount) {
    int live = 0;
    {
        SmartPtr<Tracked> first(new Tracked(&live));
        SmartPtr<Tracked> second = first;
        EXPECT_EQ(GetImpl(second), GetImpl(first));
        // This gives up one of two owners, and second alone must keep the object alive.
        first = SmartPtr<Tracked>();
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0);
}

} // namespace
