#pragma once

// Calls a stored function on an object when the scope ends, unless dismissed (unlocks locked
// buffers on every exit of the code that locked them).
template <class T> class ScopeGuard {
public:
    using Function = void (*)(T*);

    ScopeGuard(T* object, Function function) : object_(object), function_(function) {}
    ~ScopeGuard() {
        if (!dismissed_) {
            function_(object_);
        }
    }
    ScopeGuard(ScopeGuard&& other) noexcept
        : dismissed_(other.dismissed_), object_(other.object_), function_(other.function_) {
        other.dismissed_ = true;
    }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

    void Dismiss() { dismissed_ = true; }

private:
    bool dismissed_ = false;
    T* object_ = nullptr;
    Function function_ = nullptr;
};

template <class T> ScopeGuard<T> MakeScopeGuard(T* object, void (*function)(T*)) {
    return ScopeGuard<T>(object, function);
}
