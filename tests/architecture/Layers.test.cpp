// The program's folders stand on floors, and includes point down them: the
// platform at the bottom, the entry at the top. Read from the sources, so a
// new include that points up or closes a circle, of files or of folders,
// fails here; so does a way
// out of the program below the entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace burolink {

namespace {

namespace fs = std::filesystem;

const fs::path sourceRoot = fs::path(BUROLINK_SOURCE_DIR) / "src";

// Folders on one floor may include each other, as long as no circle forms.
const std::map<std::string, int> floors = {
    {"platform", 0}, {"serial", 0}, {"terminal", 0}, {"printer", 0}, {"system", 0},
    {"ui", 1},      {"call", 1},    {"text", 1},
    {"config", 2},  {"customer", 2},
    {"modem", 3},   {"print", 3},   {"inquiry", 3}, {"journal", 3},
    {"request", 4}, {"bureau", 4},
    {"shell", 5},
    {"", 6},  // the entry: the files at the top of src
};

std::string folderOf(const std::string& file) {
  std::size_t slash = file.find('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// Each source file (named from src) with the program's files it includes.
// An include found nowhere under src (a system or a generated header) is left out.
std::map<std::string, std::set<std::string>> includeGraph() {
  std::map<std::string, std::set<std::string>> graph;
  const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  for (const auto& entry : fs::recursive_directory_iterator(sourceRoot)) {
    std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    std::string file = fs::relative(entry.path(), sourceRoot).generic_string();
    std::set<std::string>& includes = graph[file];
    std::ifstream in(entry.path());
    std::string line;
    std::smatch match;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, match, include)) continue;
      fs::path named = match[1].str();
      for (const fs::path& candidate : {sourceRoot / named, entry.path().parent_path() / named}) {
        if (fs::is_regular_file(candidate)) {
          includes.insert(fs::relative(fs::canonical(candidate), fs::canonical(sourceRoot)).generic_string());
          break;
        }
      }
    }
  }
  return graph;
}

std::size_t includeCount(const std::map<std::string, std::set<std::string>>& graph) {
  std::size_t count = 0;
  for (const auto& [file, includes] : graph) count += includes.size();
  return count;
}

// Depth first; a file met again while it is still open closes a circle.
class CircleFinder {
 public:
  explicit CircleFinder(const std::map<std::string, std::set<std::string>>& graph) : graph_(graph) {
    for (const auto& [file, includes] : graph) visit(file);
  }
  std::vector<std::string> circles;

 private:
  void visit(const std::string& file) {
    if (done_.count(file)) return;
    path_.push_back(file);
    open_.insert(file);
    auto found = graph_.find(file);
    if (found != graph_.end()) {
      for (const std::string& next : found->second) {
        if (open_.count(next)) {
          std::string circle;
          bool inside = false;
          for (const std::string& step : path_) {
            inside = inside || step == next;
            if (inside) circle += step + " -> ";
          }
          circles.push_back(circle + next);
        } else {
          visit(next);
        }
      }
    }
    open_.erase(file);
    path_.pop_back();
    done_.insert(file);
  }

  const std::map<std::string, std::set<std::string>>& graph_;
  std::vector<std::string> path_;
  std::set<std::string> open_;
  std::set<std::string> done_;
};

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(IncludeFloors, EveryFolderOfTheProgramStandsOnAFloor) {
  int folders = 0;
  for (const auto& entry : fs::directory_iterator(sourceRoot)) {
    if (!entry.is_directory()) continue;
    ++folders;
    EXPECT_TRUE(floors.count(entry.path().filename().string()))
        << entry.path().filename() << " needs a floor here and in docs/ARCHITECTURE.md";
  }
  EXPECT_GT(folders, 0);
}

TEST(IncludeFloors, NoFileReachesItselfThroughItsIncludes) {
  auto graph = includeGraph();
  ASSERT_GT(includeCount(graph), 0u) << "no includes read under " << sourceRoot;
  CircleFinder finder(graph);
  std::ostringstream circles;
  for (const std::string& circle : finder.circles) circles << "\n  " << circle;
  EXPECT_TRUE(finder.circles.empty()) << "include circles:" << circles.str();
}

// Folders on one floor may lean on each other one way only: seen as rooms,
// with a file's includes standing for its folder's, no folder reaches itself.
TEST(IncludeFloors, NoFolderReachesItselfThroughAnother) {
  auto graph = includeGraph();
  std::map<std::string, std::set<std::string>> rooms;
  for (const auto& [file, includes] : graph) {
    std::set<std::string>& reached = rooms[folderOf(file)];
    for (const std::string& included : includes) {
      if (folderOf(included) != folderOf(file)) reached.insert(folderOf(included));
    }
  }
  ASSERT_GT(rooms.size(), 10u);
  CircleFinder finder(rooms);
  std::ostringstream circles;
  for (const std::string& circle : finder.circles) circles << "\n  " << circle;
  EXPECT_TRUE(finder.circles.empty()) << "folder circles (the entry is \"\"):" << circles.str();
}

TEST(IncludeFloors, NoIncludePointsUpTheFloors) {
  auto graph = includeGraph();
  ASSERT_GT(includeCount(graph), 0u) << "no includes read under " << sourceRoot;
  std::vector<std::string> upward;
  for (const auto& [file, includes] : graph) {
    auto from = floors.find(folderOf(file));
    if (from == floors.end()) continue;  // the floor test names it
    for (const std::string& included : includes) {
      auto to = floors.find(folderOf(included));
      if (to != floors.end() && to->second > from->second) upward.push_back(file + " -> " + included);
    }
  }
  std::ostringstream listed;
  for (const std::string& include : upward) listed << "\n  " << include;
  EXPECT_TRUE(upward.empty()) << "includes pointing up:" << listed.str();
}

// The call engine reports through call/CallProgress.h, times itself with
// call/Waits.h and gets what it uses in a call/CallContext.h; the faces
// draw. Nothing the modem, bureau, request or journal steps or the call
// seam include, directly or through another header, is the screen's:
// nothing under ui/.
TEST(IncludeFloors, TheCallStepsIncludeNothingThatDraws) {
  auto graph = includeGraph();
  ASSERT_TRUE(graph.count("ui/Primitives.h")) << "the screen's folder moved: name it here";
  const std::set<std::string> callSteps = {"modem", "bureau", "request", "journal", "print", "call"};
  int checked = 0;
  for (const auto& [file, direct] : graph) {
    if (!callSteps.count(folderOf(file))) continue;
    ++checked;
    std::set<std::string> reached;
    std::vector<std::string> open(direct.begin(), direct.end());
    while (!open.empty()) {
      std::string next = open.back();
      open.pop_back();
      if (!reached.insert(next).second) continue;
      auto found = graph.find(next);
      if (found != graph.end()) open.insert(open.end(), found->second.begin(), found->second.end());
    }
    for (const std::string& header : reached) EXPECT_NE(folderOf(header), "ui") << file << " reaches " << header;
  }
  EXPECT_GT(checked, 10);
}

// A wait that ends the process skips every destructor above it, and with
// them a report's last bytes and the port's lock; a termination request
// unwinds to the entry instead. The child of a print command, which must not
// run the parent's destructors, leaves through _exit.
TEST(PlatformLayer, NeverEndsTheProgramItself) {
  const std::regex exitCall(R"((^|[^\w.>])(std::)?(exit|quick_exit|abort)\s*\()");
  int files = 0;
  for (const auto& [folder, floor] : floors) {
    if (floor != 0) continue;
    for (const auto& entry : fs::recursive_directory_iterator(sourceRoot / folder)) {
      if (!entry.is_regular_file()) continue;
      ++files;
      std::istringstream lines(fileText(entry.path()));
      std::string line;
      for (int number = 1; std::getline(lines, line); ++number) {
        std::string code = line.substr(0, line.find("//"));
        EXPECT_FALSE(std::regex_search(code, exitCall))
            << entry.path().filename().string() << ":" << number << ": " << line;
      }
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace burolink
