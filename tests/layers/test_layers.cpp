// The folders' include arrows. README.md lists every source folder and the folders
// each may include from (its "Layers" block); a scan of every quoted #include in the
// tree must find no other arrow, and the listed arrows must form no cycle. The scanner
// itself is shown on a small tree in tests/data/layers.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// folder -> the folders it may include from.
using Graph = std::map<std::string, std::set<std::string>>;

struct Arrow
{
    std::string from, to, file, include;
};

// Reads the first fenced block after the "## Layers" heading: one line per folder,
// "folder -> a, b, c" (nothing after the arrow for a folder that includes no other).
Graph readLayers(const fs::path &readme)
{
    std::ifstream in(readme);
    Graph g;
    std::string line;
    bool inSection = false, inBlock = false;
    while (std::getline(in, line)) {
        if (!inSection) {
            inSection = line == "## Layers";
            continue;
        }
        if (line.rfind("```", 0) == 0) {
            if (inBlock)
                break;
            inBlock = true;
            continue;
        }
        if (!inBlock)
            continue;
        const auto arrow = line.find("->");
        if (arrow == std::string::npos)
            continue;
        auto trim = [](std::string s) {
            const auto b = s.find_first_not_of(" \t");
            const auto e = s.find_last_not_of(" \t");
            return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
        };
        const std::string from = trim(line.substr(0, arrow));
        auto &deps = g[from];
        std::stringstream rest(line.substr(arrow + 2));
        std::string dep;
        while (std::getline(rest, dep, ','))
            if (!trim(dep).empty())
                deps.insert(trim(dep));
    }
    return g;
}

// The listed folder a path (relative to the root) belongs to: the deepest one that
// holds it; empty when none does.
std::string ownerOf(const Graph &g, const std::string &path)
{
    std::string best;
    for (const auto &[folder, deps] : g)
        if (path.rfind(folder + "/", 0) == 0 && folder.size() > best.size())
            best = folder;
    return best;
}

// Every quoted #include of every source in a listed folder that points into another
// folder of the tree without a listed arrow. An include resolves next to the file
// first, then from the root; one that resolves nowhere (a generated or system header)
// is no arrow.
std::vector<Arrow> strayArrows(const fs::path &root, const Graph &g)
{
    static const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
    std::vector<Arrow> out;
    for (const auto &[folder, deps] : g) {
        const fs::path dir = root / folder;
        if (!fs::is_directory(dir))
            continue;
        for (const auto &e : fs::recursive_directory_iterator(dir)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp"))
                continue;
            const std::string file = fs::relative(e.path(), root).generic_string();
            if (ownerOf(g, file) != folder)
                continue; // a nested folder's file: scanned as that folder's
            std::ifstream in(e.path());
            std::string line;
            std::smatch m;
            while (std::getline(in, line)) {
                if (!std::regex_search(line, m, include))
                    continue;
                const std::string inc = m[1];
                fs::path target = e.path().parent_path() / inc;
                if (!fs::exists(target))
                    target = root / inc;
                if (!fs::exists(target))
                    continue;
                const std::string rel =
                    fs::relative(fs::weakly_canonical(target), fs::weakly_canonical(root)).generic_string();
                const std::string to = ownerOf(g, rel);
                if (to == folder || deps.count(to))
                    continue;
                out.push_back({folder, to.empty() ? rel : to, file, inc});
            }
        }
    }
    return out;
}

// A cycle among the listed arrows, as "a -> b -> a"; empty when there is none.
std::string findCycle(const Graph &g)
{
    std::map<std::string, int> mark; // 0 new, 1 on the path, 2 done
    std::vector<std::string> path;
    std::string found;
    std::function<bool(const std::string &)> visit = [&](const std::string &n) {
        mark[n] = 1;
        path.push_back(n);
        const auto it = g.find(n);
        if (it != g.end()) {
            for (const std::string &d : it->second) {
                if (mark[d] == 1) {
                    for (auto p = std::find(path.begin(), path.end(), d); p != path.end(); ++p)
                        found += *p + " -> ";
                    found += d;
                    return true;
                }
                if (mark[d] == 0 && visit(d))
                    return true;
            }
        }
        path.pop_back();
        mark[n] = 2;
        return false;
    };
    for (const auto &[n, deps] : g)
        if (mark[n] == 0 && visit(n))
            return found;
    return {};
}

std::string describe(const std::vector<Arrow> &arrows)
{
    std::string s;
    for (const Arrow &a : arrows)
        s += a.from + " -> " + a.to + "  (" + a.file + ": \"" + a.include + "\")\n";
    return s;
}

} // namespace

TEST(Layers, TheTreeHasOnlyTheArrowsTheReadmeLists)
{
    const fs::path root = RN38_SOURCE_DIR;
    const Graph g = readLayers(root / "README.md");
    ASSERT_TRUE(g.count("common") && g.count("app") && g.count("link")) << "no Layers block in README.md";
    for (const auto &[folder, deps] : g) {
        EXPECT_TRUE(fs::is_directory(root / folder)) << folder;
        for (const std::string &d : deps)
            EXPECT_TRUE(g.count(d)) << folder << " -> " << d << ": not a listed folder";
    }
    EXPECT_EQ(findCycle(g), "");
    const std::vector<Arrow> stray = strayArrows(root, g);
    EXPECT_TRUE(stray.empty()) << describe(stray);
}

// tests/data/layers: a lists b; b/sub is a folder of its own; c lists nothing.
TEST(LayersScanner, FindsEveryArrowOutsideTheListAndNoOther)
{
    const fs::path root = fs::path(RN38_TEST_DATA) / "layers";
    const Graph g = readLayers(root / "README.md");
    ASSERT_EQ(g.size(), 4u);
    const std::vector<Arrow> stray = strayArrows(root, g);
    std::set<std::string> seen;
    for (const Arrow &a : stray)
        seen.insert(a.from + " -> " + a.to);
    // a -> b is listed, same-folder and unresolved includes are no arrows; b -> b/sub
    // and c -> a are not listed.
    EXPECT_EQ(seen, (std::set<std::string>{"b -> b/sub", "c -> a"})) << describe(stray);
}

TEST(LayersScanner, FindsACycleAmongTheListedArrows)
{
    EXPECT_EQ(findCycle(Graph{{"a", {"b"}}, {"b", {"c"}}, {"c", {}}}), "");
    EXPECT_EQ(findCycle(Graph{{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}}), "a -> b -> c -> a");
}
