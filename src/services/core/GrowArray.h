#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

// Four 32-bit integers: display modes and rectangles.
struct Int4 {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    int32_t d = 0;
};

// Two 32-bit integers: colour and handle pairs.
struct IntPair {
    int32_t first = 0;
    int32_t second = 0;
};

// The program's growable array of plain records, copied as bytes. Growth failure leaves the
// array as it was. Items are compared byte-wise by IndexOf, Find and Remove.
template <typename T> class GrowArray {
    static_assert(std::is_trivially_copyable<T>::value, "items are copied as bytes");

public:
    GrowArray() = default;
    explicit GrowArray(int growStep) : growStep(growStep) {}
    ~GrowArray() { std::free(items); }
    GrowArray(const GrowArray&) = delete;
    GrowArray& operator=(const GrowArray&) = delete;

    // n = 0 frees the buffer. Otherwise grows, when needed, to capacity + growStep or to n,
    // whichever is larger; false (array unchanged) when the memory cannot be had.
    bool Reserve(int n) {
        if (n <= 0) {
            Clear();
            return true;
        }
        if (n <= capacity) {
            return true;
        }
        const int grown = (capacity + growStep >= n) ? capacity + growStep : n;
        void* buffer = std::realloc(items, sizeof(T) * static_cast<size_t>(grown));
        if (buffer == nullptr) {
            return false;
        }
        items = static_cast<T*>(buffer);
        capacity = grown;
        return true;
    }

    bool Append(const T& item) {
        if (!Reserve(count + 1)) {
            return false;
        }
        std::memcpy(static_cast<void*>(items + count), &item, sizeof(T));
        ++count;
        return true;
    }

    // Appends a zeroed item and returns its address; null when the array cannot grow.
    T* AppendZeroed() {
        if (!Reserve(count + 1)) {
            return nullptr;
        }
        std::memset(static_cast<void*>(items + count), 0, sizeof(T));
        return &items[count++];
    }

    // First index in [start, min(start + n, count)) whose item equals value; -1 when none.
    int IndexOf(const T& value, int start, int n) const {
        if (start < 0 || start >= count || n <= 0) {
            return -1;
        }
        const int end = (n > count - start) ? count : start + n;
        for (int i = start; i < end; ++i) {
            if (std::memcmp(&items[i], &value, sizeof(T)) == 0) {
                return i;
            }
        }
        return -1;
    }

    // The index of the item stored at that address within the same range; -1 when none.
    int IndexOfAddress(const T* item, int start, int n) const {
        if (item == nullptr || start < 0 || start >= count || n <= 0) {
            return -1;
        }
        const int end = (n > count - start) ? count : start + n;
        for (int i = start; i < end; ++i) {
            if (&items[i] == item) {
                return i;
            }
        }
        return -1;
    }

    int Find(const T& value) const { return IndexOf(value, 0, count); }
    bool Contains(const T& value) const { return Find(value) != -1; }

    // Removes the first item equal to value and moves the tail down.
    bool Remove(const T& value) {
        const int index = Find(value);
        if (index < 0) {
            return false;
        }
        std::memmove(static_cast<void*>(items + index), items + index + 1,
                     sizeof(T) * static_cast<size_t>(count - index - 1));
        --count;
        return true;
    }

    void Clear() {
        std::free(items);
        items = nullptr;
        capacity = 0;
        count = 0;
    }

    // For arrays of pointers: deletes every pointed-to object, then clears.
    void DeleteAll() {
        static_assert(std::is_pointer<T>::value, "DeleteAll is for arrays of pointers");
        for (int i = 0; i < count; ++i) {
            delete items[i];
        }
        Clear();
    }

    T& operator[](int index) { return items[index]; }
    const T& operator[](int index) const { return items[index]; }

    int count = 0;
    int capacity = 0;
    int growStep = 0;
    T* items = nullptr;
};
