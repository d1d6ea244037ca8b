/*
 * Turns a block of numbered text lines into entries that point straight into that block, and looks
 * up texts, numbers and colours by id. Load gets the block from a loose file or a package and
 * passes it to Parse, which keeps it and ends the lines in place. The number getters go through
 * Scan, which uses Find. Entry texts live only as long as the block, so both are replaced
 * together. The language loaders take the package's folder from g_programFolder, which must be set
 * before they run.
 */
#include "services/storage/TextTable.h"

#include "services/storage/ByteStream.h"
#include "services/storage/PathBuffer.h"
#include "services/storage/PathText.h"
#include "services/storage/ProgramFolders.h"
#include "services/storage/ResourcePack.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

TextTable g_languageTables[kLanguageKindCount];

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// One "%d" of scanf: blanks, an optional sign and digits; false when there is no number.
bool ScanInt(const char*& text, int& value) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' ||
           *text == '\f') {
        ++text;
    }
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    // Without digits strtol leaves end at the start, and neither text nor value has been changed
    // for the caller except for the skipped blanks.
    if (end == text) {
        return false;
    }
    text = end;
    // Where long is wider than int, the number is clamped: 3000000000 becomes INT_MAX instead of
    // wrapping.
    value = (number > INT_MAX) ? INT_MAX : (number < INT_MIN) ? INT_MIN : static_cast<int>(number);
    return true;
}

// Keeps the low 8 bits, so 256 gives 0 and -1 gives 255.
uint32_t LowByte(int value) {
    return static_cast<uint32_t>(value) & 0xFFu;
}

} // namespace

TextTable::TextTable() = default;

TextTable::~TextTable() = default;

// Every text pointer handed out by Find or Entries is invalid after this.
void TextTable::Free() {
    entries_.clear();
    entries_.shrink_to_fit();
    block_.reset();
}

bool TextTable::Parse(PackBlockPtr block) {
    Free();
    if (!block || block->data == nullptr || block->size <= 0) {
        return false;
    }
    block_ = std::move(block);
    char* text = reinterpret_cast<char*>(block_->data);
    const int size = block_->size;
    size_t lineEnds = 0;
    for (int i = 0; i < size; ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            text[i] = '\0';
            ++lineEnds;
        }
    }
    // Enough for one entry per line. CR LF counts as two line ends, so this can reserve more than
    // is used.
    entries_.reserve(lineEnds + 1);
    int pos = 0;
    while (pos < size) {
        const char* line = text + pos;
        int length = 0;
        while (pos + length < size && line[length] != '\0') {
            ++length;
        }
        // The length test comes first so that the four digit reads stay inside the line; a line
        // such as "12" is ignored.
        if (length >= 4 && line[0] != ';' && line[0] != '/' && IsDigit(line[0]) &&
            IsDigit(line[1]) && IsDigit(line[2]) && IsDigit(line[3])) {
            Entry entry;
            // "0042 Hello" gives id 42 and the text "Hello". The largest id, 9999, fits in 16
            // bits.
            entry.id = static_cast<uint16_t>((line[0] - '0') * 1000 + (line[1] - '0') * 100 +
                                             (line[2] - '0') * 10 + (line[3] - '0'));
            const char* body = line + 4;
            while (IsBlank(*body)) {
                ++body;
            }
            entry.text = body;
            entries_.push_back(entry);
        }
        // Steps over the line and its zero. CR LF leaves an empty line in between, which the
        // length test ignores.
        pos += length + 1;
    }
    return !entries_.empty();
}

bool TextTable::Load(const char* packagePath, const char* fileName, bool looseFirst) {
    Free();
    if (fileName == nullptr) {
        return false;
    }
    if (looseFirst) {
        ByteStream stream;
        // A loose file that opens but yields no entries also falls through to the package.
        if (stream.Open(fileName, ByteStream::kDiskFile) && Parse(stream.ReadAll())) {
            return true;
        }
    }
    if (packagePath == nullptr) {
        return false;
    }
    // Package entries are looked up by bare file name, so any folder in fileName is dropped.
    const std::string entryName(PathFileNameRange(fileName));
    ResourcePack pack;
    if (!pack.Open(packagePath) || pack.ReadEntry(entryName.c_str()) == nullptr) {
        return false;
    }
    // The block is taken out of the package, which would otherwise free it on return while the
    // entries still point into it.
    return Parse(pack.DropCurrentData(false));
}

const char* TextTable::Find(int id) const {
    for (const Entry& entry : entries_) {
        if (entry.id == id) {
            return entry.text;
        }
    }
    return nullptr;
}

// Returns -1 for a missing id, else how many numbers were read before the text or count ran out.
// With count 3, "10 20 x" gives 2 and leaves values[2] alone.
int TextTable::Scan(int id, int* values, int count) const {
    const char* text = Find(id);
    if (text == nullptr) {
        return -1;
    }
    int scanned = 0;
    while (scanned < count && ScanInt(text, values[scanned])) {
        ++scanned;
    }
    return scanned;
}

bool TextTable::GetInt(int id, int& a) const {
    int values[1] = {a};
    const int got = Scan(id, values, 1);
    if (got >= 1) {
        a = values[0];
    }
    // An entry without any number still returns true, with the output unchanged.
    return got >= 0;
}

bool TextTable::GetInt2(int id, int& a, int& b) const {
    // Starting from the present values makes writing both back harmless when the text supplies
    // fewer numbers or the id is missing.
    int values[2] = {a, b};
    const int got = Scan(id, values, 2);
    a = values[0];
    b = values[1];
    return got >= 0;
}

bool TextTable::GetInt3(int id, int& a, int& b, int& c) const {
    int values[3] = {a, b, c};
    const int got = Scan(id, values, 3);
    a = values[0];
    b = values[1];
    c = values[2];
    return got >= 0;
}

bool TextTable::GetInt4(int id, int& a, int& b, int& c, int& d) const {
    int values[4] = {a, b, c, d};
    const int got = Scan(id, values, 4);
    a = values[0];
    b = values[1];
    c = values[2];
    d = values[3];
    return got >= 0;
}

bool TextTable::GetRect(int id, platform::Rect& rect) const {
    // Starting from the present edges, a text with two numbers changes only left and top.
    int left = rect.left;
    int top = rect.top;
    int right = rect.right;
    int bottom = rect.bottom;
    if (!GetInt4(id, left, top, right, bottom)) {
        return false;
    }
    rect.left = left;
    rect.top = top;
    rect.right = right;
    rect.bottom = bottom;
    return true;
}

bool TextTable::GetColorRef(int id, uint32_t& color) const {
    // Components missing from the text count as 0 here; they are not taken from the old colour.
    int r = 0;
    int g = 0;
    int b = 0;
    if (!GetInt3(id, r, g, b)) {
        return false;
    }
    // "255 128 0" gives 0x000080FF here and 0x00FF8000 in GetColorRgb.
    color = LowByte(r) | (LowByte(g) << 8) | (LowByte(b) << 16);
    return true;
}

bool TextTable::GetColorRgb(int id, uint32_t& color) const {
    int r = 0;
    int g = 0;
    int b = 0;
    if (!GetInt3(id, r, g, b)) {
        return false;
    }
    color = (LowByte(r) << 16) | (LowByte(g) << 8) | LowByte(b);
    return true;
}

const char* LanguageTableName(int kind) {
    // Indexed by LanguageKind; the null keeps the later names at their own numbers.
    static const char* const kNames[kLanguageKindCount] = {
        "System", "Info", "Help", nullptr, "GUIInfo", "GUIRect", "GUIText", "GUIHint"};
    return (kind >= 0 && kind < kLanguageKindCount) ? kNames[kind] : nullptr;
}

bool LoadLanguageTable(int kind) {
    const char* name = LanguageTableName(kind);
    if (name == nullptr) {
        return false;
    }
    TextTable& table = g_languageTables[kind];
    // A loaded table is kept, so its texts stay valid across calls. A failed load leaves it empty,
    // and the next call tries again.
    if (table.Count() > 0) {
        return true;
    }
    PathBuffer file;
    file.SetWithKind(name, 21);
    PathBuffer package;
    package.Format("%sLanguage", g_programFolder.Get());
    return table.Load(package.Get(), file.Get(), false);
}

bool LoadBackgroundLightColors(uint32_t colors[3], const char* name) {
    if (colors == nullptr || name == nullptr) {
        return false;
    }
    // Set before the load, so it remains when the load fails.
    colors[0] = 0xFFFF19;
    PathBuffer file;
    file.SetWithKind(name, 21);
    PathBuffer package;
    package.Format("%sLanguage", g_programFolder.Get());
    TextTable table;
    if (!table.Load(package.Get(), file.Get(), true)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        // The result is ignored on purpose: a missing id keeps the colour in its slot, so the
        // caller fills the second and third beforehand.
        table.GetColorRgb(1101 + i, colors[i]);
    }
    return true;
}
