// The manual pages against the program: they must render cleanly at 80
// columns, and every setting, option and error number the code has must be
// in them. The lists come from the code, so a new one the pages lack fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "Version.h"
#include "support/RunCommand.h"

namespace burolink {

namespace {

namespace fs = std::filesystem;

const std::string sourceDir = BUROLINK_SOURCE_DIR;

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string pagePath(const std::string& name) { return sourceDir + "/man/" + name + ".1"; }

// The page as a reader sees it in an 80-column terminal, in plain ASCII.
std::string renderedPage(const std::string& name) {
  CommandResult result = runCommand("MANWIDTH=80 LC_ALL=C man -l " + quoted(pagePath(name)) + " 2>/dev/null");
  EXPECT_EQ(result.status, 0) << name;
  return result.output;
}

// The text of one section: from its heading to the next one.
std::string section(const std::string& page, const std::string& heading) {
  std::istringstream lines(page);
  std::string line;
  std::string text;
  bool inside = false;
  std::regex anyHeading("^[A-Z][A-Z ]*$");
  while (std::getline(lines, line)) {
    if (std::regex_match(line, anyHeading)) {
      inside = line == heading;
      continue;
    }
    if (inside) text += line + "\n";
  }
  return text;
}

bool hasWord(const std::string& text, const std::string& word) {
  std::regex pattern("(^|[^A-Za-z0-9_-])" + std::regex_replace(word, std::regex(R"([.^$|()\[\]{}*+?\\/])"), R"(\$&)") +
                     "($|[^A-Za-z0-9_-])");
  return std::regex_search(text, pattern);
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every name the program's code hands to getenv or to setting (the settings
// of the environment and the settings files), and every string literal that
// is a whole BUROLINK_ setting name (names kept in tables).
std::set<std::string> environmentNamesReadBy(const fs::path& folder) {
  std::set<std::string> names;
  std::regex getenvCall(R"re(\b(?:getenv|setting)\(\s*"([^"]+)"\s*\))re");
  std::regex settingLiteral(R"re("(BUROLINK_[A-Z0-9_]+)")re");
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".h") continue;
    std::string code = fileText(entry.path());
    for (const std::regex* pattern : {&getenvCall, &settingLiteral})
      for (std::sregex_iterator it(code.begin(), code.end(), *pattern), end; it != end; ++it)
        names.insert((*it)[1].str());
  }
  return names;
}

// The numbers given to the constants of one namespace block of a header.
std::set<int> errorNumbers(const std::string& header, const std::string& space) {
  std::string code = fileText(header);
  std::size_t start = code.find("namespace " + space + " {");
  std::size_t stop = code.find("}  // namespace " + space, start);
  EXPECT_NE(start, std::string::npos) << space;
  std::string block = code.substr(start, stop - start);
  std::set<int> numbers;
  std::regex constant(R"(constexpr int \w+ = (\d+);)");
  for (std::sregex_iterator it(block.begin(), block.end(), constant), end; it != end; ++it) {
    int number = std::stoi((*it)[1].str());
    if (number != 0) numbers.insert(number);
  }
  return numbers;
}

// The numbers in the first column of a tbl box table of a section.
std::set<int> tableRowNumbers(const std::string& text) {
  std::set<int> numbers;
  std::regex row(R"((^|\n)\s*\|(\d+)\s*\|)");
  for (std::sregex_iterator it(text.begin(), text.end(), row), end; it != end; ++it)
    numbers.insert(std::stoi((*it)[2].str()));
  return numbers;
}

}  // namespace

TEST(ManualPages, RenderWithoutWarningsWithinEightyColumns) {
  for (const char* name : {"burolink", "burosim"}) {
    for (const char* locale : {"C", "C.UTF-8"}) {
      SCOPED_TRACE(std::string(name) + " in " + locale);
      std::string command = "MANWIDTH=80 LC_ALL=" + std::string(locale) + " man --warnings -l " +
                            quoted(pagePath(name));
      CommandResult warnings = runCommand(command + " 2>&1 >/dev/null");
      EXPECT_EQ(warnings.status, 0);
      EXPECT_EQ(warnings.output, "");
    }
    std::istringstream lines(renderedPage(name));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
      ++count;
      EXPECT_LE(line.size(), 80u) << name << ": " << line;
    }
    EXPECT_GT(count, 50) << name;
  }
}

TEST(ManualPages, EverySettingTheCodeReadsIsInTheEnvironmentSection) {
  struct Case {
    const char* folder;
    const char* page;
  };
  std::set<std::string> all;
  for (Case c : {Case{"src", "burolink"}, Case{"sim", "burosim"}}) {
    std::set<std::string> names = environmentNamesReadBy(sourceDir + "/" + c.folder);
    all.insert(names.begin(), names.end());
    if (names.empty()) continue;
    std::string environment = section(renderedPage(c.page), "ENVIRONMENT");
    ASSERT_FALSE(environment.empty()) << c.page << " has no ENVIRONMENT section";
    for (const std::string& name : names) EXPECT_TRUE(hasWord(environment, name)) << c.page << " lacks " << name;
  }
  // The scan itself must find the port settings, or it proves nothing.
  for (const char* name : {"BUROLINK_COM1", "BUROLINK_COM4", "BUROLINK_LPT1", "NO_COLOR"})
    EXPECT_EQ(all.count(name), 1u) << name;
}

TEST(ManualPages, EveryOptionInTheHelpTextIsInTheOptionsSection) {
  struct Case {
    const char* binary;
    const char* page;
  };
  for (Case c : {Case{BUROLINK_BINARY, "burolink"}, Case{BUROSIM_BINARY, "burosim"}}) {
    CommandResult help = runCommand(quoted(c.binary) + " --help");
    ASSERT_EQ(help.status, 0) << c.binary;
    std::set<std::string> options;
    std::regex option(R"((--[a-z][a-z-]*[a-z]|/FILE))");
    for (std::sregex_iterator it(help.output.begin(), help.output.end(), option), end; it != end; ++it)
      options.insert((*it)[1].str());
    EXPECT_GE(options.size(), 3u) << c.page;
    std::string text = section(renderedPage(c.page), "OPTIONS");
    for (const std::string& name : options) EXPECT_TRUE(hasWord(text, name)) << c.page << " lacks " << name;
  }
}

TEST(ManualPages, EveryErrorNumberHasARowInItsTable) {
  std::string header = sourceDir + "/src/platform/Platform.h";
  std::string page = renderedPage("burolink");
  struct Case {
    const char* space;
    const char* heading;
  };
  for (Case c : {Case{"serialerror", "SERIAL PORTS"}, Case{"printererror", "PRINTER"}}) {
    std::set<int> numbers = errorNumbers(header, c.space);
    EXPECT_GE(numbers.size(), 5u) << c.space;
    std::set<int> rows = tableRowNumbers(section(page, c.heading));
    for (int number : numbers) EXPECT_EQ(rows.count(number), 1u) << c.heading << " lacks error " << number;
  }
}

// The pages are written by hand; the version they name must be the one
// project() gives the program.
TEST(ManualPages, NameTheVersionOfTheBuild) {
  const std::string version = std::string("\"") + programAndVersion + "\"";
  for (const char* page : {"burolink", "burosim"}) {
    std::string text = fileText(pagePath(page));
    std::smatch title;
    ASSERT_TRUE(std::regex_search(text, title, std::regex(R"((^|\n)\.TH [^\n]*)"))) << page;
    EXPECT_NE(title.str().find(version), std::string::npos) << page << ": " << title.str();
  }
  EXPECT_NE(fileText(pagePath("burolink")).find("(" + version + ")"), std::string::npos)
      << "the --version line";
}

}  // namespace burolink
