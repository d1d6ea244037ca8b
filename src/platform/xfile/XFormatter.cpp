/*
 * Turns packed object data into .x text while its template is walked. FormatData checks its
 * arguments and hands a TextFormatter to WalkData, which calls back for members, values and
 * elements in data order, and the formatter appends to the caller's string as it goes. Values
 * write only themselves; separators come from the element events, and indents and line breaks
 * appear only at level 0. When the walk stops early, the text appended so far stays in the string.
 */
#include "platform/xfile/XFormatter.h"

#include "platform/xfile/XLayout.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace platform::xfile {

namespace {

// Values of an array of single values written on one line.
constexpr uint64_t kValuesPerLine = 16;

class TextFormatter : public detail::LayoutVisitor {
public:
    TextFormatter(const std::string& indent, std::string& text) : indent_(indent), text_(text) {}

    void BeginMember(const XMember& member, uint64_t count, int level) override {
        if (level == 0) {
            text_ += indent_;
        }
    }

    bool Value(XPrimitive type, const uint8_t* bytes, size_t offset, int level) override {
        char buffer[64] = {};
        switch (type) {
        case XPrimitive::Float: {
            float value = 0.0f;
            // Packed data has no padding, so the value may be misaligned; it is copied out instead
            // of read through a cast.
            std::memcpy(&value, bytes, sizeof(value));
            // to_chars would spell the other values as inf or nan, which the lexer does not read
            // as numbers.
            return std::isfinite(value) && AppendNumber(buffer, value);
        }
        case XPrimitive::Double: {
            double value = 0.0;
            std::memcpy(&value, bytes, sizeof(value));
            return std::isfinite(value) && AppendNumber(buffer, value);
        }
        case XPrimitive::String: {
            const char* value = nullptr;
            std::memcpy(&value, bytes, sizeof(value));
            if (value != nullptr && std::strpbrk(value, "\"\r\n") != nullptr) {
                return false;
            }
            text_ += '"';
            text_ += value != nullptr ? value : "";
            text_ += '"';
            return true;
        }
        default: {
            return AppendNumber(buffer, detail::DecodeInteger(type, bytes));
        }
        }
    }

    void EndElement(const XMember& member, uint64_t index, uint64_t count, int level) override {
        if (member.dimensions.empty()) {
            // A nested structure's last member has already written its own ';', so the structure
            // ends in ";;".
            text_ += ';';
            return;
        }
        // Three DWORDs 1, 2 and 3 come out as "1, 2, 3;" at level 0 and as "1,2,3;" deeper down.
        const bool last = index + 1 == count;
        text_ += last ? ';' : ',';
        if (level == 0 && !last) {
            // Structures one a line; single values kValuesPerLine a line.
            if (member.type != nullptr || (index + 1) % kValuesPerLine == 0) {
                text_ += '\n';
                text_ += indent_;
            } else {
                text_ += ' ';
            }
        }
    }

    void EndMember(const XMember& member, uint64_t count, int level) override {
        // EndElement does not run for an empty array, so its closing ';' is written here.
        if (!member.dimensions.empty() && count == 0) {
            text_ += ';';
        }
        if (level == 0) {
            text_ += '\n';
        }
    }

private:
    template <class T> bool AppendNumber(char (&buffer)[64], T value) {
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
        if (ec != std::errc()) {
            return false;
        }
        text_.append(buffer, end);
        return true;
    }

    const std::string& indent_;
    std::string& text_;
};

} // namespace

HResult FormatData(const XTemplate& type, const void* data, size_t size, const std::string& indent,
                   std::string* text) {
    if (text == nullptr || (data == nullptr && size > 0)) {
        return kInvalidArg;
    }
    TextFormatter formatter(indent, *text);
    return detail::WalkData(type, static_cast<const uint8_t*>(data), size, formatter);
}

} // namespace platform::xfile
