#pragma once

#include <loki/SmallObj.h>

#include <cstdint>
#include <type_traits>
#include <utility>

// Reference-counted handles of the system's shared objects. A strong SharedHandle keeps its
// object alive; a WeakHandle observes it and can be locked into a strong handle while the object
// lives. All handles of one object share one CountBlock. Counts are plain integers: handles are
// for the main thread only.

// The {strong, weak} counts the handles of one object share, from Loki's small-object allocator.
// Every strong reference also holds a weak count, so weak = strong + the number of weak handles.
// The object lives while strong > 0, the block while weak > 0.
struct CountBlock : public Loki::SmallValueObject<> {
    int32_t strong = 1;
    int32_t weak = 1;

    // A new block {1, 1}. Throws the allocator's exception when it cannot allocate.
    static CountBlock* Create();
    // Makes sure the allocator exists now. A static object created after this call is destroyed
    // before the allocator, so it may still release handles from its destructor. Objects with
    // static lifetime that hold handles call this before they are constructed.
    static void PrepareAllocator();
};

template <class T> class WeakHandle;

// A strong handle {object, block}. Never without a block: an empty handle owns a block {1, 1}.
// The object is deleted through T when the strong count reaches 0 (so a handle of a base class
// may only be made from a derived one when the base has a virtual destructor).
template <class T> class SharedHandle {
public:
    // An empty handle: null object, a block of its own.
    SharedHandle() : block_(CountBlock::Create()) {}

    // Takes ownership of a freshly made object (which may be null).
    explicit SharedHandle(T* object) : object_(object) {
        try {
            block_ = CountBlock::Create();
        } catch (...) {
            delete object;
            throw;
        }
    }

    SharedHandle(const SharedHandle& other) : object_(other.object_), block_(other.block_) {
        Acquire();
    }

    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    SharedHandle(const SharedHandle<U>& other) : object_(other.object_), block_(other.block_) {
        static_assert(std::is_same<T, U>::value || std::has_virtual_destructor<T>::value,
                      "a strong handle deletes its object through T");
        Acquire();
    }

    SharedHandle& operator=(const SharedHandle& other) {
        SharedHandle copy(other);
        Swap(copy);
        return *this;
    }

    ~SharedHandle() { Release(); }

    // Locks a weak handle: a strong handle of its object while it lives, else an empty handle.
    static SharedHandle FromWeak(const WeakHandle<T>& weak) {
        if (!weak.IsLive()) {
            return SharedHandle();
        }
        return SharedHandle(weak.object_, weak.block_);
    }

    // Drops the reference and becomes an empty handle.
    void Reset() { *this = SharedHandle(); }

    void Swap(SharedHandle& other) {
        std::swap(object_, other.object_);
        std::swap(block_, other.block_);
    }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

    int32_t StrongCount() const { return block_->strong; }
    int32_t WeakCount() const { return block_->weak; }

private:
    template <class> friend class SharedHandle;
    template <class> friend class WeakHandle;
    template <class U, class V> friend SharedHandle<U> StaticHandleCast(const SharedHandle<V>&);
    template <class U, class V> friend SharedHandle<U> DynamicHandleCast(const SharedHandle<V>&);

    // A new strong reference to an object of a live block.
    SharedHandle(T* object, CountBlock* block) : object_(object), block_(block) { Acquire(); }

    void Acquire() {
        ++block_->strong;
        ++block_->weak;
    }

    // The block is freed before the object is destroyed when both counts end in one release.
    void Release() {
        const int32_t strong = --block_->strong;
        if (--block_->weak == 0) {
            delete block_;
        }
        block_ = nullptr;
        if (strong == 0 && object_ != nullptr) {
            delete object_;
        }
        object_ = nullptr;
    }

    T* object_ = nullptr;
    CountBlock* block_ = nullptr;
};

// Makes an object and its first strong handle.
template <class T, class... Args> SharedHandle<T> MakeHandle(Args&&... args) {
    return SharedHandle<T>(new T(std::forward<Args>(args)...));
}

// A strong handle of the same object as another type; the object must be a U.
template <class U, class V> SharedHandle<U> StaticHandleCast(const SharedHandle<V>& handle) {
    return SharedHandle<U>(static_cast<U*>(handle.object_), handle.block_);
}

// A strong handle of the same object when it is a U, else an empty handle.
template <class U, class V> SharedHandle<U> DynamicHandleCast(const SharedHandle<V>& handle) {
    U* object = dynamic_cast<U*>(handle.object_);
    if (object == nullptr) {
        return SharedHandle<U>();
    }
    return SharedHandle<U>(object, handle.block_);
}

template <class T, class U> bool operator==(const SharedHandle<T>& a, const SharedHandle<U>& b) {
    return a.Get() == b.Get();
}
template <class T, class U> bool operator!=(const SharedHandle<T>& a, const SharedHandle<U>& b) {
    return a.Get() != b.Get();
}
// Orders by object address, so handles can key ordered containers.
template <class T> bool operator<(const SharedHandle<T>& a, const SharedHandle<T>& b) {
    return a.Get() < b.Get();
}

// A weak handle {object, block}: it keeps the block, never the object. It is live while the
// block's strong count is not 0; only then is its object usable.
template <class T> class WeakHandle {
public:
    // An empty handle: null object, a block {0, 1} of its own; never live.
    WeakHandle() : block_(CountBlock::Create()) { block_->strong = 0; }

    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    WeakHandle(const SharedHandle<U>& strong) : object_(strong.object_), block_(strong.block_) {
        ++block_->weak;
    }

    WeakHandle(const WeakHandle& other) : object_(other.object_), block_(other.block_) {
        ++block_->weak;
    }

    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    WeakHandle(const WeakHandle<U>& other) : object_(other.object_), block_(other.block_) {
        ++block_->weak;
    }

    // The source's weak count is taken before the old block is let go, so self-assignment is
    // safe.
    WeakHandle& operator=(const WeakHandle& other) {
        ++other.block_->weak;
        CountBlock* old = block_;
        object_ = other.object_;
        block_ = other.block_;
        ReleaseBlock(old);
        return *this;
    }

    ~WeakHandle() { ReleaseBlock(block_); }

    bool IsLive() const { return block_->strong != 0; }
    // The object while it lives, else null.
    T* Get() const { return IsLive() ? object_ : nullptr; }
    // A strong handle of the object while it lives, else an empty handle.
    SharedHandle<T> Lock() const { return SharedHandle<T>::FromWeak(*this); }
    // Drops the observation and becomes an empty handle.
    void Reset() { *this = WeakHandle(); }

    int32_t StrongCount() const { return block_->strong; }
    int32_t WeakCount() const { return block_->weak; }

    // The observed address, live or not: for ordering and identity only, never to be used.
    const void* Address() const { return object_; }

private:
    template <class> friend class SharedHandle;
    template <class> friend class WeakHandle;

    static void ReleaseBlock(CountBlock* block) {
        if (--block->weak == 0) {
            delete block;
        }
    }

    T* object_ = nullptr;
    CountBlock* block_ = nullptr;
};

template <class T, class U> bool operator==(const WeakHandle<T>& a, const WeakHandle<U>& b) {
    return a.Address() == b.Address();
}
template <class T, class U> bool operator!=(const WeakHandle<T>& a, const WeakHandle<U>& b) {
    return a.Address() != b.Address();
}
template <class T> bool operator<(const WeakHandle<T>& a, const WeakHandle<T>& b) {
    return a.Address() < b.Address();
}

// A polymorphic holder owning one strong handle, so a handle can be owned through a base pointer
// or kept as a value that may be empty.
template <class T> class HandleHolder {
public:
    // An empty holder: null object, a block {1, 1} of its own.
    HandleHolder() = default;
    explicit HandleHolder(SharedHandle<T> handle) : handle_(handle) {}
    virtual ~HandleHolder() = default;

    HandleHolder(const HandleHolder&) = default;
    HandleHolder& operator=(const HandleHolder&) = default;

    const SharedHandle<T>& Handle() const { return handle_; }
    void SetHandle(const SharedHandle<T>& handle) { handle_ = handle; }
    T* Get() const { return handle_.Get(); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

    // The device interface the held object wraps (its GetResource()), or null when empty.
    template <class U = T> auto GetResource() const -> decltype(std::declval<U&>().GetResource()) {
        const SharedHandle<T> copy(handle_);
        if (!copy) {
            return nullptr;
        }
        return copy->GetResource();
    }

private:
    SharedHandle<T> handle_;
};
