#pragma once

#include "platform/base/Result.h"

#include <cstddef>
#include <cstdint>

// The text ".x" format as this layer reads and writes it.
//
// A file starts with the 16 bytes "xof 0303txt 0032": magic "xof ", version (major 03, minor 02
// or 03), format "txt " and float size "0032". Binary ("bin "), compressed ("tzip", "bzip") and
// 64-bit float files are refused. The rest is text of these tokens: names, integers, floats
// (with exponents), "quoted strings" (no escapes,
// on one line), <GUID>, { } [ ] , ; and "...";
// "//" and "#" start a comment that runs to the end of the line.
//
// Templates:  template Name { <GUID> members [restriction] }
//   member:      TYPE [name];  or  array TYPE name[dim]...;  (dim: a literal or an earlier
//                integer member of the same template)
//   TYPE:        WORD DWORD FLOAT DOUBLE CHAR UCHAR BYTE SWORD SDWORD STRING (any case) or the
//                name of a template declared before
//   restriction: [...] open (any child), [Name [<GUID>], ...] restricted, none closed.
// Data objects:  Template [name] [<GUID>] { values children }
//   values are read by the template's layout; ',' and ';' separate them (any run of separators
//   counts as one, so ";;" after nested structures and ";," between array elements both read).
//   children: data objects, or references {Name}, {<GUID>}, {Name <GUID>}, resolved across the
//   whole file (first object of that name, in file order); only open or restricted templates
//   take children, and a restricted one only those its list names.
//
// Locked data: the values packed in member order without padding, arrays and nested structures
// inline (elements of a variable size one after the other). Integers are little-endian of their
// size (WORD 2, DWORD 4, CHAR/UCHAR/BYTE 1, SWORD 2, SDWORD 4), FLOAT 4, DOUBLE 8, and a STRING
// is a pointer (const char*) to NUL-terminated text that the reader owns. Locked bytes and
// strings live as long as any enumerator or data object of that source.
namespace platform::xfile {

// Well-known result values of the .x interfaces.
constexpr HResult kXBadObject = static_cast<HResult>(0x88760384u);
constexpr HResult kXBadValue = static_cast<HResult>(0x88760385u);
constexpr HResult kXBadType = static_cast<HResult>(0x88760386u);
constexpr HResult kXNotFound = static_cast<HResult>(0x88760387u);
constexpr HResult kXFileNotFound = static_cast<HResult>(0x88760389u);
constexpr HResult kXResourceNotFound = static_cast<HResult>(0x8876038Au);
constexpr HResult kXBadFileType = static_cast<HResult>(0x8876038Cu);
constexpr HResult kXBadFileVersion = static_cast<HResult>(0x8876038Du);
constexpr HResult kXBadFileFloatSize = static_cast<HResult>(0x8876038Eu);
constexpr HResult kXBadFile = static_cast<HResult>(0x8876038Fu);
constexpr HResult kXParseError = static_cast<HResult>(0x88760390u);
constexpr HResult kXBadArraySize = static_cast<HResult>(0x88760391u);
constexpr HResult kXBadDataReference = static_cast<HResult>(0x88760392u);
constexpr HResult kXNoMoreObjects = static_cast<HResult>(0x88760393u);

// Where an enumerator reads from. From a file the source is a Windows-form path (const char*);
// from memory it is an XFileLoadMemory. Resources (1, 2) do not exist here.
constexpr uint32_t kXLoadFromFile = 0;
constexpr uint32_t kXLoadFromMemory = 3;

struct XFileLoadMemory {
    const void* data = nullptr;
    size_t size = 0;
};

// File formats of the save object; only text is written.
constexpr uint32_t kXFormatBinary = 0;
constexpr uint32_t kXFormatText = 1;
constexpr uint32_t kXFormatCompressed = 2;

// Limits a valid file stays within; beyond them the source is refused as corrupt.
// Data objects nest at most this deep, counting levels seen through references too.
constexpr int kXMaxNestingDepth = 1024;
// Templates nest members of template type at most this deep.
constexpr int kXMaxTemplateDepth = 32;
// Objects a walk of every top-level object may meet through references, in all.
constexpr uint64_t kXMaxReferencedObjects = uint64_t{1} << 22;
// Largest file read from disk.
constexpr size_t kXMaxFileBytes = size_t{256} * 1024 * 1024;

} // namespace platform::xfile
