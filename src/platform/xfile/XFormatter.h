#pragma once

#include "platform/base/Result.h"
#include "platform/xfile/XTemplate.h"

#include <cstddef>
#include <string>

namespace platform::xfile {

// Writes packed data (see XFileFormat.h) as the values of a data object of type, the inverse
// of Lock: one line per member, each starting with indent; arrays of structures one element a
// line; ';' ends a member and a nested structure, ',' separates array elements. Integers are
// decimal, floats and doubles at round-trip precision (the shortest text that reads back to
// the same bits), STRING pointers as quoted text (null as ""). Appends to *text.
// kXBadValue, with *text unspecified, when the bytes do not fit the layout, a float is not
// finite, or a string holds a '"' or a line break (the text form has no escapes).
HResult FormatData(const XTemplate& type, const void* data, size_t size, const std::string& indent,
                   std::string* text);

} // namespace platform::xfile
