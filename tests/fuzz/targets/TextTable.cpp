// Text tables (the language tables, "Layout", "BGLight.txt"): numbered lines and the number
// scans over their texts.

#include "fuzz/FuzzTarget.h"
#include "services/storage/TextTable.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TextTable table;
    table.Parse(fuzz::CopyToBlock(data, size));
    for (const TextTable::Entry& entry : table.Entries()) {
        fuzz::Require(entry.id <= 9999 && entry.text != nullptr, "an entry has an id and a text");
        // This holds for a repeated id too: it asks that some text is found, not that it is this
        // entry's own.
        fuzz::Require(table.Find(entry.id) != nullptr, "an entry's id finds a text");
        int a = 0, b = 0, c = 0, d = 0;
        table.GetInt4(entry.id, a, b, c, d);
        platform::Rect rect;
        table.GetRect(entry.id, rect);
        uint32_t colour = 0;
        table.GetColorRef(entry.id, colour);
        table.GetColorRgb(entry.id, colour);
        // The length may be anything up to size, so a text that takes up the whole input still
        // passes, with its terminator just behind it.
        fuzz::Require(std::strlen(entry.text) < size + 1, "a text ends inside the table");
    }
    return 0;
}
