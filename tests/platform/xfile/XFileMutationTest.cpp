// Corrupted .x text: a fixed series of mutations of valid files must each end in a result, never
// a crash, a hang or a read out of bounds (the sanitizers watch), and what does read must be
// whole: every object's data fits its template and every walk stays within the limits.
#include "platform/xfile/XFile.h"
#include "platform/xfile/XFormatter.h"

#include "XFileTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

using namespace xfile_test;

const char kDeclaringFile[] = R"(xof 0303txt 0032
template Pair { <01234567-89AB-CDEF-0123-456789ABCDEF> DWORD n; array STRING names[n]; [...] }
template Deep { <01234567-89AB-CDEF-0123-456789ABCDE0> Pair p; array Pair more[2]; }
Pair First { 2; "a", "b"; Pair Inner { 1; "c";; { Second } } { First } }
Pair Second <11111111-2222-3333-4444-555555555555> { 0;; { <11111111-2222-3333-4444-555555555555> } }
Deep { 1; "x";; 0;;, 1; "y";;; }
)";

struct WalkStats {
    size_t objects = 0;
    int deepest = 0;
};

void Walk(const xf::XDataObject& object, int depth, WalkStats& stats) {
    ASSERT_LE(depth, xf::kXMaxNestingDepth);
    ++stats.objects;
    stats.deepest = std::max(stats.deepest, depth);
    size_t size = 0;
    const void* data = nullptr;
    ASSERT_EQ(object.Lock(&size, &data), 0);
    // Formatting reads every value, strings through their pointers.
    std::string text;
    ASSERT_EQ(xf::FormatData(object.Template(), data, size, "", &text), 0);
    size_t count = 0;
    object.GetChildren(&count);
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<xf::XDataObject> child;
        if (object.GetChild(i, &child) >= 0) {
            Walk(*child, depth + 1, stats);
        }
    }
}

// Characters that matter to the grammar, and numbers that matter to counts.
const char kPunctuation[] = "{}[];,\"<>-.eE#/ \n0123456789";
const char* const kInsertions[] = {"4294967295", "99999999", "-1", "{",    "}",  "{ First }",
                                   "Frame {",    "\"",       "<",  "1e39", "//", "template"};

std::string Mutate(std::string text, std::mt19937& random) {
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const size_t at = random() % text.size();
        const size_t span = 1 + random() % 16;
        switch (random() % 5) {
        case 0:
            text[at] = kPunctuation[random() % (sizeof(kPunctuation) - 1)];
            break;
        case 1:
            text.erase(at, span);
            break;
        case 2:
            text.insert(random() % text.size(), text.substr(at, span * 4));
            break;
        case 3:
            text.insert(at, kInsertions[random() % (sizeof(kInsertions) / sizeof(kInsertions[0]))]);
            break;
        default:
            text.resize(at);
            break;
        }
    }
    return text;
}

TEST(XFileMutationTest, CorruptedTextEndsInAResultAndWhatReadsIsWhole) {
    auto file = StandardFile();
    const std::string samples[] = {kExporterFile, kDeclaringFile};
    for (const std::string& sample : samples) {
        ASSERT_EQ(Parse(*file, sample).result, 0) << Parse(*file, sample).error;
    }
    std::mt19937 random(20240611u);
    int parsed = 0;
    int refused = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string text = Mutate(samples[i % 2], random);
        Parsed result = Parse(*file, text);
        if (result.result < 0) {
            ASSERT_EQ(result.objects, nullptr);
            ASSERT_FALSE(result.error.empty());
            ++refused;
            continue;
        }
        ++parsed;
        WalkStats stats;
        for (const auto& object : TopLevel(*result.objects)) {
            Walk(*object, 1, stats);
            if (HasFatalFailure()) {
                FAIL() << "mutation " << i << ":\n" << text;
            }
        }
    }
    // Both outcomes occur, so the series reaches the reader's checks and its successful paths.
    EXPECT_GT(parsed, 100);
    EXPECT_GT(refused, 1000);
}

} // namespace
