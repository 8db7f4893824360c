// The include graph of the sources: every module (a folder of lib/, meshpage/
// or pagelift/, and platform/) includes only its own layer and the layers
// below it, and no modules include each other round in a circle:
//
//   meshpage/app -> readers (readers_*, archive) -> meshpage/io -> meshpage/model -> lib -> platform
//   pagelift/app -> pagelift/image -> lib -> platform
//
// Within lib, the modules stand in an order of their own (LibOrder), and
// neither do files include each other round in a circle: a header and its
// source count as one file, so a.cpp including b.h while b.cpp includes a.h
// is a circle. Nothing of the programs includes the tests, fuzz targets or
// benchmarks (reference code kept to check fast code lives there).
// lib/parse (characters and numbers of text, no project include) sits beside
// platform at the bottom: the profile and registry files read through it.
//
// Run with -V (ctest -R layering -V) to see the module graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = TW_SOURCE_DIR;

// "lib/text", "meshpage/io", "platform", ...; empty for files outside the modules.
std::string ModuleOf(const std::string& relative) {
  const size_t first = relative.find('/');
  if (first == std::string::npos) return std::string();
  const std::string top = relative.substr(0, first);
  if (top == "platform") return top;
  if (top != "lib" && top != "meshpage" && top != "pagelift") return std::string();
  const size_t second = relative.find('/', first + 1);
  return second == std::string::npos ? std::string() : relative.substr(0, second);
}

// The layer of a module; a module may include modules of its own or a lower layer.
int Layer(const std::string& module) {
  if (module == "platform" || module == "lib/parse") return 0;
  if (module.rfind("lib/", 0) == 0) return 1;
  if (module == "meshpage/model") return 2;
  if (module == "meshpage/io") return 3;
  if (module.rfind("meshpage/readers_", 0) == 0 || module == "meshpage/archive") return 4;
  if (module == "meshpage/app") return 5;
  if (module == "pagelift/image") return 2;
  if (module == "pagelift/app") return 3;
  return -1;  // unknown: reported
}

// A lib module's place among the lib modules: it includes only modules of a
// lower place. Characters and numbers of text first, bytes next, then text on them, then what records, says and
// keeps settings in text, the file system on those, what is kept in files,
// and the window side last.
int LibOrder(const std::string& module) {
  static const std::map<std::string, int> order = {
      {"lib/parse", 0},
      {"lib/bytes", 1},
      {"lib/text", 2},         {"lib/pixels", 2},
      {"lib/log_sink", 3},     {"lib/messages", 3},  {"lib/registry", 3},
      {"lib/files", 4},
      {"lib/filelists", 5},    {"lib/bitmap", 5},
      {"lib/folders", 6},
      {"lib/settings", 7},     {"lib/sysinfo", 7},   {"lib/xml", 7},
      {"lib/drawing", 8},      {"lib/web", 8},
      {"lib/window_messages", 9},
      {"lib/log", 10},
      {"lib/shell", 11},
  };
  const auto it = order.find(module);
  return it == order.end() ? -1 : it->second;  // -1: unknown, reported
}

bool SameProgram(const std::string& a, const std::string& b) {
  auto program = [](const std::string& m) { return m.substr(0, m.find('/')); };
  const std::string pa = program(a), pb = program(b);
  return pa == pb || pb == "lib" || pb == "platform";
}

struct Source {
  std::string path;    // relative to the root
  std::string module;
  std::vector<std::string> includes;  // project includes, relative to the root
  std::string text;
};

std::vector<Source> ReadSources() {
  std::vector<Source> out;
  for (const char* top : {"platform", "lib", "meshpage", "pagelift"}) {
    if (!fs::exists(kRoot / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / top)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      Source s;
      s.path = fs::relative(entry.path(), kRoot).generic_string();
      s.module = ModuleOf(s.path);
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream all;
      all << in.rdbuf();
      s.text = all.str();
      std::istringstream lines(s.text);
      for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line.compare(at, 8, "#include") != 0) continue;
        const size_t open = line.find('"', at);
        const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close != std::string::npos) s.includes.push_back(line.substr(open + 1, close - open - 1));
      }
      out.push_back(std::move(s));
    }
  }
  return out;
}

using Graph = std::map<std::string, std::set<std::string>>;

Graph ModuleGraph(const std::vector<Source>& sources) {
  Graph graph;
  for (const Source& s : sources) {
    if (s.module.empty()) continue;
    graph[s.module];
    for (const std::string& inc : s.includes) {
      const std::string to = ModuleOf(inc);
      if (!to.empty() && to != s.module) graph[s.module].insert(to);
    }
  }
  return graph;
}

TEST(Layering, NoIncludeReachesUpOrAcross) {
  std::vector<std::string> wrong;
  for (const Source& s : ReadSources()) {
    if (s.module.empty()) continue;
    if (Layer(s.module) < 0) wrong.push_back(s.path + ": module " + s.module + " has no layer here");
    for (const std::string& inc : s.includes) {
      const std::string top = inc.substr(0, inc.find('/'));
      if (top == "tests" || top == "fuzz" || top == "bench") wrong.push_back(s.path + " includes " + inc);
      const std::string to = ModuleOf(inc);
      if (to.empty() || to == s.module) continue;
      if (Layer(to) < 0 || Layer(to) > Layer(s.module) || !SameProgram(s.module, to))
        wrong.push_back(s.path + " includes " + inc);
    }
  }
  EXPECT_TRUE(wrong.empty()) << [&] {
    std::string all;
    for (const std::string& w : wrong) all += w + "\n";
    return all;
  }();
}

TEST(Layering, LibModulesIncludeOnlyLowerOnes) {
  std::vector<std::string> wrong;
  for (const Source& s : ReadSources()) {
    if (s.module.rfind("lib/", 0) != 0) continue;
    if (LibOrder(s.module) < 0) wrong.push_back(s.path + ": lib module " + s.module + " has no place in LibOrder");
    for (const std::string& inc : s.includes) {
      const std::string to = ModuleOf(inc);
      if (to.rfind("lib/", 0) != 0 || to == s.module) continue;
      if (LibOrder(to) < 0 || LibOrder(to) >= LibOrder(s.module)) wrong.push_back(s.path + " includes " + inc);
    }
  }
  EXPECT_TRUE(wrong.empty()) << [&] {
    std::string all;
    for (const std::string& w : wrong) all += w + "\n";
    return all;
  }();
}

// The file a source or header belongs to: its path without the extension.
std::string FileOf(const std::string& path) { return path.substr(0, path.rfind('.')); }

// The groups of files that reach each other through includes (strongly
// connected parts of the graph, Tarjan's way), each with more than one file.
std::vector<std::set<std::string>> Circles(const Graph& graph) {
  std::map<std::string, int> index, low;
  std::set<std::string> onStack;
  std::vector<std::string> stack;
  std::vector<std::set<std::string>> out;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& v) {
    index[v] = low[v] = next++;
    stack.push_back(v);
    onStack.insert(v);
    if (const auto it = graph.find(v); it != graph.end())
      for (const std::string& w : it->second) {
        if (!index.count(w)) {
          visit(w);
          low[v] = std::min(low[v], low[w]);
        } else if (onStack.count(w)) {
          low[v] = std::min(low[v], index[w]);
        }
      }
    if (low[v] != index[v]) return;
    std::set<std::string> group;
    std::string w;
    do {
      w = stack.back();
      stack.pop_back();
      onStack.erase(w);
      group.insert(w);
    } while (w != v);
    if (group.size() > 1) out.push_back(std::move(group));
  };
  for (const auto& entry : graph)
    if (!index.count(entry.first)) visit(entry.first);
  return out;
}

TEST(Layering, NoFilesIncludeEachOtherInACircle) {
  Graph graph;
  for (const Source& s : ReadSources()) {
    std::set<std::string>& targets = graph[FileOf(s.path)];
    for (const std::string& inc : s.includes)
      if (FileOf(inc) != FileOf(s.path)) targets.insert(FileOf(inc));
  }
  std::vector<std::string> wrong;
  for (const std::set<std::string>& circle : Circles(graph)) {
    std::string line = "circle:";
    for (const std::string& file : circle) line += " " + file;
    wrong.push_back(line);
  }
  EXPECT_TRUE(wrong.empty()) << [&] {
    std::string all;
    for (const std::string& w : wrong) all += w + "\n";
    return all;
  }();
}

TEST(Layering, NoModulesIncludeEachOtherInACircle) {
  const Graph graph = ModuleGraph(ReadSources());
  std::cout << "module graph (module -> what it includes):\n";
  for (const auto& [module, targets] : graph) {
    std::cout << "  " << module << " ->";
    for (const std::string& t : targets) std::cout << " " << t;
    std::cout << "\n";
  }
  // Depth-first search; a module met again while on the path closes a circle.
  std::map<std::string, int> state;  // 0 new, 1 on the path, 2 done
  std::vector<std::string> path;
  std::vector<std::string> circles;
  std::function<void(const std::string&)> visit = [&](const std::string& m) {
    state[m] = 1;
    path.push_back(m);
    for (const std::string& next : graph.at(m)) {
      if (!graph.count(next)) continue;
      if (state[next] == 1) {
        std::string circle;
        for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) circle += *it + " -> ";
        circles.push_back(circle + next);
      } else if (state[next] == 0) {
        visit(next);
      }
    }
    path.pop_back();
    state[m] = 2;
  };
  for (const auto& entry : graph)
    if (state[entry.first] == 0) visit(entry.first);
  EXPECT_TRUE(circles.empty()) << [&] {
    std::string all;
    for (const std::string& c : circles) all += c + "\n";
    return all;
  }();
}

// A header's narrow literals are compiled with the source that includes it,
// which may not be compiled in code page 932: they hold ASCII only.
TEST(Layering, HeadersKeepTheirNarrowLiteralsAscii) {
  std::vector<std::string> wrong;
  for (const Source& s : ReadSources()) {
    if (s.path.size() < 2 || s.path.substr(s.path.size() - 2) != ".h") continue;
    const std::string& t = s.text;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t.compare(i, 2, "//") == 0) {
        i = t.find('\n', i);
        if (i == std::string::npos) break;
      } else if (t.compare(i, 2, "/*") == 0) {
        i = t.find("*/", i + 2);
        if (i == std::string::npos) break;
        ++i;
      } else if (t[i] == '\'' || t[i] == '"') {
        const char quote = t[i];
        const bool wide = i > 0 && (t[i - 1] == 'u' || t[i - 1] == 'U' || t[i - 1] == 'L' || t[i - 1] == '8');
        size_t end = i + 1;
        bool beyond = false;
        for (; end < t.size() && t[end] != quote && t[end] != '\n'; ++end) {
          if (t[end] == '\\') {
            beyond |= end + 1 < t.size() && (t[end + 1] == 'u' || t[end + 1] == 'U');
            ++end;
          } else if (static_cast<unsigned char>(t[end]) >= 0x80) {
            beyond = true;
          }
        }
        if (beyond && !wide) wrong.push_back(s.path + ": " + t.substr(i, end - i + 1));
        i = end;
      }
    }
  }
  EXPECT_TRUE(wrong.empty()) << [&] {
    std::string all;
    for (const std::string& w : wrong) all += w + "\n";
    return all;
  }();
}

}  // namespace
