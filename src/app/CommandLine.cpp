/*
 * Turns the text of a command line into a CommandLineChoice without touching any program state.
 * The program name is skipped first, then the letter after the first slash or dash selects a table
 * row, and that row decides which fields are filled and whether a window number is read. Text
 * without a switch gets its own fixed choice.
 */
#include "app/CommandLine.h"

#include <limits>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal number at the first digit at or after `pos`; 0 when there is no digit. A number
// too large for the handle saturates instead of wrapping.
uint64_t ParseNumberAfter(const std::string& text, size_t pos) {
    while (pos < text.size() && !IsDigit(text[pos])) {
        ++pos;
    }
    uint64_t value = 0;
    const uint64_t limit = std::numeric_limits<uint64_t>::max();
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
        const uint64_t digit = static_cast<uint64_t>(text[pos] - '0');
        // Tests before multiplying, so the sum cannot wrap: with 1844674407370955161 so far, a
        // digit 5 gives exactly the 64-bit maximum, while a 6 saturates. Once saturated, the value
        // stays there for the remaining digits.
        if (value > (limit - digit) / 10) {
            value = limit;
            continue;
        }
        value = value * 10 + digit;
    }
    return value;
}

// Index of the first character after the program name.
size_t SkipProgramName(const std::string& text) {
    size_t pos = 0;
    // A quoted name may contain spaces and dashes, so it ends at its closing quote. When the end
    // is not found, the text's size is returned and the switch search finds nothing.
    if (!text.empty() && text[0] == '"') {
        pos = text.find('"', 1);
    } else {
        pos = text.find(' ');
    }
    return pos == std::string::npos ? text.size() : pos + 1;
}

struct SwitchRow {
    char letter;
    int32_t runMode;
    bool hasStyle;
    uint32_t style;
    bool setsWindowed;
    const char* modeString;
    bool parsesNumber;
};

// One row per switch letter; a letter that matches no row takes the "any other" row.
const SwitchRow kSwitches[] = {
    {'A', ChangePassword, false, 0, false, "aA", true},
    {'a', ChangePassword, false, 0, false, "aA", true},
    {'C', Configure, true, kStyleConfigure, true, "cC", true},
    {'c', Configure, true, kStyleConfigure, true, "cC", true},
    {'P', Preview, true, kStyleChildVisible, true, "pP", true},
    {'p', Preview, true, kStyleChildVisible, true, "pP", true},
    {'S', Saver, true, kStyleCaptionedVisible, false, "S", false},
    {'s', Saver, true, kStylePopupVisible, false, "s", false},
    {'T', Test, true, kStylePopupVisible, false, "tT", false},
    {'t', Test, true, kStylePopupVisible, false, "tT", false},
};
// Its zero letter is not compared; the row is the starting value of the lookup.
const SwitchRow kOtherSwitch = {0, Saver, true, kStyleCaptionedVisible, false, "Other", false};

} // namespace

CommandLineChoice ParseCommandLineText(const std::string& commandLine) {
    CommandLineChoice choice;
    const size_t start = SkipProgramName(commandLine);
    const size_t at = commandLine.find_first_of("/-", start);
    if (at == std::string::npos) {
        choice.runMode = Saver;
        choice.hasStartWindowed = true;
        choice.startWindowed = true;
        choice.hasWindowStyle = true;
        choice.windowStyle = kStylePopupVisible;
        choice.modeString = "cC";
        return choice;
    }
    const size_t letterPos = at + 1;
    // A slash or dash at the very end yields a zero letter, which matches no row.
    const char letter = letterPos < commandLine.size() ? commandLine[letterPos] : '\0';
    const SwitchRow* row = &kOtherSwitch;
    for (const SwitchRow& candidate : kSwitches) {
        if (candidate.letter == letter) {
            row = &candidate;
            break;
        }
    }
    choice.runMode = row->runMode;
    choice.modeString = row->modeString;
    choice.hasWindowStyle = row->hasStyle;
    choice.windowStyle = row->style;
    if (row->setsWindowed) {
        choice.hasStartWindowed = true;
        choice.startWindowed = true;
    }
    if (row->parsesNumber) {
        // The search starts behind the letter and passes over separators, so "/p:1234" and "/p
        // 1234" both give 1234.
        choice.parentWindow = ParseNumberAfter(commandLine, letterPos + 1);
    }
    return choice;
}
