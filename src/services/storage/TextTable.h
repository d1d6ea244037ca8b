#pragma once

#include "platform/base/Geometry.h"
#include "services/storage/PackBlock.h"

#include <cstdint>
#include <vector>

// A keyed text table loaded from a text file of numbered lines: a line that starts with four
// decimal digits defines the entry of that id, its text the rest of the line after the blanks
// that follow the digits; ";" or "/" starts a comment; other lines are ignored. Lines end with
// CR LF, CR or LF; the first entry of an id wins.
class TextTable {
public:
    struct Entry {
        uint16_t id = 0;
        const char* text = nullptr;
    };

    TextTable();
    ~TextTable();
    TextTable(const TextTable&) = delete;
    TextTable& operator=(const TextTable&) = delete;

    // Loads fileName as a loose file first when looseFirst is set (relative to the current
    // directory); otherwise, or when that fails, the entry named after fileName's file name in
    // the package at packagePath (Windows form; its extension is forced to "rsp"). Replaces
    // what the table held. Returns whether a table with at least one entry was loaded.
    bool Load(const char* packagePath, const char* fileName, bool looseFirst);
    // Takes the block and builds the entries; returns whether there is at least one.
    bool Parse(PackBlockPtr block);

    // The entry's text, or null when the id is missing.
    const char* Find(int id) const;
    // The id's text scanned as one to four integers separated by blanks; false when the id is
    // missing. Outputs that the text does not supply keep their values.
    bool GetInt(int id, int& a) const;
    bool GetInt2(int id, int& a, int& b) const;
    bool GetInt3(int id, int& a, int& b, int& c) const;
    bool GetInt4(int id, int& a, int& b, int& c, int& d) const;
    // Four integers into left, top, right and bottom.
    bool GetRect(int id, platform::Rect& rect) const;
    // Three integers r g b packed as 0x00BBGGRR (GetColorRef) or 0x00RRGGBB (GetColorRgb), each
    // byte the integer's low byte; the colour is unchanged when the id is missing.
    bool GetColorRef(int id, uint32_t& color) const;
    bool GetColorRgb(int id, uint32_t& color) const;

    void Free();
    int Count() const { return static_cast<int>(entries_.size()); }
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    int Scan(int id, int* values, int count) const;

    std::vector<Entry> entries_;
    PackBlockPtr block_;
};

// The language table kinds; kind 3 has no table.
enum LanguageKind {
    kLanguageSystem = 0,
    kLanguageInfo = 1,
    kLanguageHelp = 2,
    kLanguageGuiInfo = 4,
    kLanguageGuiRect = 5,
    kLanguageGuiText = 6,
    kLanguageGuiHint = 7,
    kLanguageKindCount = 8
};

extern TextTable g_languageTables[kLanguageKindCount];

// The kind's file name without extension ("System", "GUIInfo", ...), or null for kind 3 and
// kinds out of range.
const char* LanguageTableName(int kind);
// Loads the kind's table from the program folder's "Language" package unless it already has
// entries; returns whether it has entries.
bool LoadLanguageTable(int kind);
// The three background-light colours (0x00RRGGBB) from the "BGLight" table, the loose file
// first, then the "Language" package: the first colour becomes 0xFFFF19 before the load, and
// ids 1101 to 1103 replace the colours they hold. False when no table loads.
bool LoadBackgroundLightColors(uint32_t colors[3], const char* name);
