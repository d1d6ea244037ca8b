// The include rules of the README's layout table, held against every #include under src/.

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fnmatch.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What the headers of one folder under src/ may include besides their own folder: whole folders
// and header patterns ("scene/*Material*.h").
struct Rule {
    // Folders are compared with the first part of an included path, patterns with the whole path
    // from src/ on.
    std::set<std::string> folders;
    std::vector<std::string> patterns;
};
using Rules = std::map<std::string, Rule>;

// A file that cannot be opened reads as empty text, so a missing README ends up as an empty rule
// table.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in backticks of a table cell, in order.
std::vector<std::string> BacktickNames(const std::string& cell) {
    std::vector<std::string> names;
    size_t at = cell.find('`');
    while (at != std::string::npos) {
        const size_t end = cell.find('`', at + 1);
        // A backtick without a partner ends the list; the text after it is not taken as a name.
        if (end == std::string::npos) {
            break;
        }
        names.push_back(cell.substr(at + 1, end - at - 1));
        at = cell.find('`', end + 1);
    }
    return names;
}

// The table that follows the header row "| Folder under `src/` | May include |" in the README;
// empty when there is none.
Rules ParseRules(const std::string& readme) {
    Rules rules;
    std::istringstream lines(readme);
    std::string line;
    bool inTable = false;
    while (std::getline(lines, line)) {
        if (!inTable) {
            // Lines are skipped up to and including the header row, which only has to begin with
            // this text.
            inTable = line.rfind("| Folder under `src/`", 0) == 0;
            continue;
        }
        if (line.rfind("|---", 0) == 0) {
            continue;
        }
        // The first line that is not a row closes the table for good, so later tables in the
        // README add no rules.
        if (line.empty() || line[0] != '|') {
            break;
        }
        // The search starts behind the leading bar and finds the end of the first cell. In "|
        // `models` | ..." that is position 11, which leaves " `models` " as the cell.
        const size_t second = line.find('|', 1);
        if (second == std::string::npos) {
            break;
        }
        const std::vector<std::string> folder = BacktickNames(line.substr(1, second - 1));
        // A row has to name exactly one folder; rows with none or several are passed over and the
        // table goes on.
        if (folder.size() != 1) {
            continue;
        }
        // This makes the entry even when the second cell names nothing. Such a folder is then
        // known but may include only itself, whereas a folder without an entry is reported file by
        // file.
        Rule& rule = rules[folder[0]];
        for (const std::string& name : BacktickNames(line.substr(second + 1))) {
            if (name.find('*') != std::string::npos || name.find('/') != std::string::npos) {
                rule.patterns.push_back(name);
            } else {
                rule.folders.insert(name);
            }
        }
    }
    return rules;
}

bool IsSource(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc";
}

// The path of an included file relative to src/, as "folder/..." (generic separators): paths
// that name a folder of the table as their first part are taken as they stand; others are
// relative to the including file. Empty when the file lies outside src/.
std::string ResolveInclude(const fs::path& src, const fs::path& file, const std::string& target,
                           const Rules& rules) {
    const fs::path named(target);
    // The empty check comes first because begin() of an empty path has no part to read.
    if (!named.empty() && rules.count(named.begin()->string()) != 0) {
        // Normalising first means that "services/../scene/World.h" is judged as scene/World.h and
        // not as a file of services.
        return named.lexically_normal().generic_string();
    }
    // Works on the path text alone, so the included file need not exist: "../models/L.h" in
    // scene/World.h becomes src/models/L.h and then models/L.h.
    const fs::path relative =
        (file.parent_path() / named).lexically_normal().lexically_relative(src);
    if (relative.empty() || *relative.begin() == "..") {
        return std::string();
    }
    return relative.generic_string();
}

// Without a slash the whole text comes back. A source file lying directly in src/ therefore counts
// as a folder of its own name.
std::string FirstPart(const std::string& path) {
    return path.substr(0, path.find('/'));
}

// Every include under src/ that the rules do not allow, and every cycle between the sub-folders
// of services/, as readable lines ("services/core/A.h:3 includes framework/B.h").
std::vector<std::string> CheckTree(const fs::path& src, const Rules& rules) {
    std::vector<std::string> faults;
    // Only quoted includes match; those in angle brackets are left out. Blanks may stand before
    // and after the '#'.
    const std::regex includeLine(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::map<std::string, std::set<std::string>> servicesEdges;
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
        if (entry.is_regular_file() && IsSource(entry.path())) {
            files.push_back(entry.path());
        }
    }
    // Directory iteration has no set order. Sorting gives the faults a fixed one, which the test
    // below relies on when it compares whole lists.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string name = file.lexically_relative(src).generic_string();
        const std::string folder = FirstPart(name);
        const auto rule = rules.find(folder);
        if (rule == rules.end()) {
            faults.push_back(name + ": folder " + folder + " is not in the include table");
            continue;
        }
        std::istringstream lines(ReadText(file));
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, includeLine)) {
                continue;
            }
            const std::string target = ResolveInclude(src, file, match[1].str(), rules);
            if (target.empty()) {
                continue; // not a file of ours
            }
            const std::string targetFolder = FirstPart(target);
            // A folder may always include itself, so the table does not have to say so.
            bool allowed = targetFolder == folder || rule->second.folders.count(targetFolder) != 0;
            for (const std::string& pattern : rule->second.patterns) {
                allowed = allowed || ::fnmatch(pattern.c_str(), target.c_str(), FNM_PATHNAME) == 0;
            }
            if (!allowed) {
                faults.push_back(name + ":" + std::to_string(number) + " includes " + target);
            }
            // services/<sub>/... -> services/<other>/...
            const fs::path from(name);
            const fs::path to(target);
            // More than two parts means folder, sub-folder and file, as in
            // services/core/Handles.h. Files directly in services/ belong to no sub-folder and add
            // no edge.
            if (folder == "services" && targetFolder == "services" &&
                std::distance(from.begin(), from.end()) > 2 &&
                std::distance(to.begin(), to.end()) > 2) {
                const std::string a = std::next(from.begin())->string();
                const std::string b = std::next(to.begin())->string();
                // Includes within one sub-folder are left out, as they would show up as a cycle of
                // a single folder.
                if (a != b) {
                    servicesEdges[a].insert(b);
                }
            }
        }
    }
    // A cycle shows as an edge back to a folder still on the walk's path.
    std::map<std::string, int> state; // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    // A std::function, so that the lambda can call itself by name for the depth-first walk.
    std::function<void(const std::string&)> visit = [&](const std::string& node) {
        state[node] = 1;
        path.push_back(node);
        // The lookup adds an empty set for a sub-folder that includes no other. Inserting into a
        // std::map leaves its iterators and references valid, so this loop and the one that starts
        // the walks can go on.
        for (const std::string& next : servicesEdges[node]) {
            if (state[next] == 1) {
                std::string cycle = "services sub-folders form a cycle:";
                // The cycle is the part of the path from the folder met again to the end. With
                // math and storage on the path and an edge back to math, the line ends in "math ->
                // storage -> math".
                for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) {
                    cycle += " " + *it + " ->";
                }
                faults.push_back(cycle + " " + next);
            } else if (state[next] == 0) {
                visit(next);
            }
        }
        path.pop_back();
        // A finished folder is not entered again, so a cycle is not reported once more from a
        // later starting point.
        state[node] = 2;
    };
    // Starts a walk from each folder not yet seen, since one walk reaches only what its start
    // leads to.
    for (const auto& [node, edges] : servicesEdges) {
        if (state[node] == 0) {
            visit(node);
        }
    }
    return faults;
}

std::string SourceDir() {
    const char* dir = std::getenv("PELAGON_SOURCE_DIR");
    // Without the variable the tests look in the current directory, which then has to be the one
    // holding README.md and src/.
    return dir != nullptr ? dir : ".";
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += "  " + line + "\n";
    }
    return text;
}

Rules ReadmeRules() {
    return ParseRules(ReadText(fs::path(SourceDir()) / "README.md"));
}

TEST(LayeringTest, ReadmeTableNamesEveryFolderOfTheProgram) {
    const Rules rules = ReadmeRules();
    for (const char* folder : {"platform", "services", "framework", "models", "scene", "creatures",
                               "gui", "setup", "app"}) {
        EXPECT_EQ(rules.count(folder), 1u) << folder;
    }
    // at() throws for a missing folder, which fails the test instead of passing on an empty rule.
    EXPECT_TRUE(rules.at("platform").folders.empty());
    EXPECT_EQ(rules.at("services").folders, std::set<std::string>{"platform"});
    for (const auto& [folder, rule] : rules) {
        EXPECT_EQ(rule.folders.count("app"), 0u) << folder << " may include app";
    }
}

TEST(LayeringTest, EveryIncludeUnderSrcFollowsTheTable) {
    const Rules rules = ReadmeRules();
    // Stops here because without rules every source file would be listed as a fault, hiding the
    // real cause.
    ASSERT_FALSE(rules.empty()) << "no include table in README.md";
    const std::vector<std::string> faults = CheckTree(fs::path(SourceDir()) / "src", rules);
    EXPECT_TRUE(faults.empty()) << "includes the README's table does not allow:\n"
                                << Joined(faults);
}

// The checker itself, on a small tree of its own.
TEST(LayeringTest, UpwardIncludesCrossingsAndCyclesAreFound) {
    const Rules rules = ParseRules("| Folder under `src/` | May include |\n"
                                   "|---|---|\n"
                                   "| `platform` | |\n"
                                   "| `services` | `platform` |\n"
                                   "| `models` | `platform`, `services`, `scene/*Material*.h` |\n"
                                   "| `scene` | `platform`, `services`, `models` |\n"
                                   "| `app` | `platform`, `services`, `models`, `scene` |\n"
                                   "\n"
                                   "| `gui` | `app` |\n");
    EXPECT_EQ(rules.size(), 5u); // the table ends at the blank line
    testing_support::TempFolder tree;
    tree.Write("src/platform/base/Clock.h", "#pragma once\n#include <cstdint>\n");
    tree.Write("src/services/core/Handles.h", "#include \"platform/base/Clock.h\"\n");
    tree.Write("src/services/core/Up.cpp",
               "#include \"Handles.h\"\n\n#include \"scene/World.h\"\n");
    // These two files include each other across sub-folders. Both includes are allowed by the
    // table, so only the cycle is reported.
    tree.Write("src/services/math/Cycle.h", "#include \"services/storage/Paths.h\"\n");
    tree.Write("src/services/storage/Paths.h", "  #  include \"services/math/Cycle.h\"\n");
    // The first header is let in by the pattern of models; the second fits neither a folder nor
    // the pattern.
    tree.Write("src/models/Loader.cpp",
               "#include \"scene/BasicMaterial.h\"\n#include \"scene/World.h\"\n");
    // Only the include of app is a fault: the relative path leads to models, which scene may
    // include.
    tree.Write("src/scene/World.h", "#include \"app/AppGlobals.h\"\n#include \"../models/L.h\"\n");
    tree.Write("src/app/AppGlobals.h", "#include \"scene/World.h\"\n");
    tree.Write("src/creatures/Fish.h", "#pragma once\n");

    const std::vector<std::string> faults = CheckTree(fs::path(tree.Native()) / "src", rules);
    // File faults come first, in sorted path order, and cycles last, since they are looked for
    // after all files are read.
    const std::vector<std::string> expected = {
        "creatures/Fish.h: folder creatures is not in the include table",
        "models/Loader.cpp:2 includes scene/World.h",
        "scene/World.h:1 includes app/AppGlobals.h",
        "services/core/Up.cpp:3 includes scene/World.h",
        "services sub-folders form a cycle: math -> storage -> math",
    };
    EXPECT_EQ(faults, expected) << Joined(faults);
}

} // namespace
