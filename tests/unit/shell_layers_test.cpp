// The layers include only downwards: shell → apps → getinput → display, and platform (beside
// them, over display) only from shell's main.cpp; inbox, the second program, over apps. Every
// #include "…" under src/ is read and checked; a second test shows that the check finds an include
// that points up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The layers a layer's files may include, itself among them.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"shell", {"shell", "apps", "getinput", "display"}},
    {"apps", {"apps", "getinput", "display"}},
    {"getinput", {"getinput", "display"}},
    {"display", {"display"}},
    {"platform", {"platform", "display"}},
    // quindle-inbox, the reviewers' program: the file layouts of apps, code page 437 of display.
    {"inbox", {"inbox", "apps", "getinput", "display"}},
};
// The one file that starts a backend.
const std::string kEntryPoint = "shell/main.cpp";

struct Include {
  std::string file;  // relative to src/, with '/'
  int line;
  std::string target;  // as written between the quotes
};

std::string FirstPart(const std::string& path) { return path.substr(0, path.find('/')); }

// The includes that break the layering, as "file:line includes target (why)".
std::vector<std::string> Violations(const std::vector<Include>& includes) {
  std::vector<std::string> out;
  for (const Include& include : includes) {
    const std::string where =
        include.file + ":" + std::to_string(include.line) + " includes " + include.target;
    const auto allowed = kMayInclude.find(FirstPart(include.file));
    if (allowed == kMayInclude.end()) {
      out.push_back(where + " (a file outside the layers)");
      continue;
    }
    const std::string layer = FirstPart(include.target);
    if (include.target.find('/') == std::string::npos || !kMayInclude.contains(layer))
      out.push_back(where + " (no layer named: write the folder, as \"display/screen.h\")");
    else if (!allowed->second.contains(layer) &&
             !(layer == "platform" && include.file == kEntryPoint))
      out.push_back(where + " (" + FirstPart(include.file) + " may not include " + layer + ")");
  }
  return out;
}

// Every #include "…" of the C++ files under `src`.
std::vector<Include> ReadIncludes(const fs::path& src) {
  std::vector<Include> out;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
    std::ifstream in(entry.path());
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      std::size_t at = text.find_first_not_of(" \t");
      if (at == std::string::npos || text[at] != '#') continue;
      at = text.find_first_not_of(" \t", at + 1);
      if (at == std::string::npos || text.compare(at, 7, "include") != 0) continue;
      const std::size_t open = text.find('"', at);
      const std::size_t close = open == std::string::npos ? open : text.find('"', open + 1);
      if (close == std::string::npos) continue;  // <…>: the system's and the library's headers
      out.push_back({fs::relative(entry.path(), src).generic_string(), line,
                     text.substr(open + 1, close - open - 1)});
    }
  }
  return out;
}

TEST(Layers, NoIncludeUnderSrcPointsUp) {
  const std::vector<Include> includes = ReadIncludes(fs::path(QUINDLE_SOURCE_DIR) / "src");
  ASSERT_GT(includes.size(), 50u) << "the includes of src/ were not found";
  EXPECT_EQ(Violations(includes), std::vector<std::string>{});
}

TEST(Layers, TheCheckFindsAnIncludeThatPointsUp) {
  const struct {
    Include include;
    bool allowed;
  } cases[] = {
      {{"display/console.cpp", 1, "display/screen.h"}, true},
      {{"display/windows/text_file_windows.cpp", 1, "display/text_file.h"}, true},
      {{"getinput/getinput.cpp", 1, "display/console.h"}, true},
      {{"apps/form.cpp", 1, "getinput/getinput.h"}, true},
      {{"shell/program.cpp", 1, "apps/form.h"}, true},
      {{"shell/main.cpp", 1, "platform/terminal_backend.h"}, true},
      {{"platform/windows/console_backend_windows.cpp", 1, "platform/renderer.h"}, true},
      {{"platform/renderer.cpp", 1, "display/screen.h"}, true},
      {{"display/console.cpp", 1, "getinput/getinput.h"}, false},
      {{"getinput/getinput.cpp", 1, "apps/form.h"}, false},
      {{"apps/form.cpp", 1, "shell/program.h"}, false},
      {{"apps/form.cpp", 1, "platform/renderer.h"}, false},
      {{"shell/program.cpp", 1, "platform/terminal_backend.h"}, false},
      {{"platform/renderer.cpp", 1, "getinput/getinput.h"}, false},
      {{"inbox/application_reader.cpp", 1, "apps/application_layouts.h"}, true},
      {{"apps/application_file.cpp", 1, "inbox/application_reader.h"}, false},
      {{"inbox/list_command.cpp", 1, "platform/renderer.h"}, false},
      {{"display/cp437.cpp", 1, "cp437.h"}, false},
      {{"tools/picture_tool.cpp", 1, "display/screen.h"}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Violations({c.include}).empty(), c.allowed)
        << c.include.file << " including " << c.include.target;
}

}  // namespace
