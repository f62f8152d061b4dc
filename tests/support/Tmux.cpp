/*
 * Drives a program inside a private tmux server and reads back what it put on the screen. start()
 * writes a config, a wrapper script and a program script into a temporary work directory, then has
 * tmux run the wrapper, which runs the program and leaves files there that the exit and terminal
 * queries read. The other calls go through tmux(), which forks the client and collects its output.
 * Keys go in by send-keys, the screen comes out by capture-pane, and waiting is done by polling.
 * start() must succeed before the pane can be used.
 */
#include "support/Tmux.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace burolink {

namespace {

// Together with the process id this keeps socket names apart, both between sessions of one test
// process and between test processes running at once.
std::atomic<int> sessionCounter{0};

// Runs argv with stdout and stderr collected; returns the exit status.
int runCollecting(const std::vector<std::string>& argv, std::string* out) {
  // The child writes into the pipe and the parent reads it to the end before waiting, so output
  // larger than the pipe's buffer cannot block the child for good. -1 stands for a failed pipe or
  // fork, or a child ended by a signal.
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return -1;
  }
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    close(pipeFds[1]);
    // With /dev/null as standard input the child cannot take keys from the terminal the tests were
    // started in.
    int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, 0);
    unsetenv("TMUX");  // a test run inside tmux must still start its own server
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, and 127 is the shell's own status for a command not found.
    _exit(127);
  }
  // The parent's copy of the write end has to go first: read() reports the end only when no writer
  // is left.
  close(pipeFds[1]);
  std::string collected;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n > 0) {
      collected.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(pipeFds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (out) *out = collected;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  return static_cast<bool>(file);
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Inside single quotes the shell takes everything literally except the quote itself, so a quote
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty
// word becomes '' and stays an argument.
std::string shellQuote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Compares whole words, because stty writes a switched-off flag with a leading minus and has flags
// such as echoe that contain the name of another. The semicolon ending a setting is cut off before
// comparing.
bool terminalIsCooked(const std::string& sttyAll) {
  auto hasFlag = [&](const std::string& flag) {
    std::istringstream words(sttyAll);
    std::string word;
    while (words >> word) {
      if (!word.empty() && word.back() == ';') word.pop_back();
      if (word == flag) return true;
    }
    return false;
  };
  return hasFlag("icanon") && hasFlag("echo") && hasFlag("opost") && hasFlag("isig") &&
         !hasFlag("-icanon") && !hasFlag("-echo");
}

bool TmuxSession::available() {
  std::string out;
  return runCollecting({"tmux", "-V"}, &out) == 0;
}

TmuxSession::TmuxSession() {
  socket_ = "burolink-test-" + std::to_string(getpid()) + "-" + std::to_string(sessionCounter++);
  char pattern[] = "/tmp/burolink-tmux-XXXXXX";
  // mkdtemp fills in the X's and creates the directory. On failure work_ stays empty, which
  // start() reports and the destructor skips.
  if (char* made = mkdtemp(pattern)) work_ = made;
}

TmuxSession::~TmuxSession() {
  if (started_) {
    // The program may still run; end it first so it cannot outlive the test.
    int pid = programPid();
    // The test for a positive pid matters: it is 0 while no pid file exists, and kill(0) would
    // signal the test's own process group. A program that has ended is left alone, since its
    // number may belong to another process by now.
    if (pid > 0 && !exited()) kill(pid, SIGKILL);
    tmux({"kill-server"});
    if (!socketPath_.empty()) unlink(socketPath_.c_str());
    // The wrapper dies of the hang-up; until it has, it may still write its
    // files into the work directory.
    for (int i = 0; i < 200 && wrapperPid_ > 0 && kill(wrapperPid_, 0) == 0; ++i) sleepMs(10);
  }
  if (!work_.empty()) {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(work_, ignored);
  }
}

int TmuxSession::tmux(const std::vector<std::string>& args, std::string* out) {
  // -L picks this session's server. The -f file counts when a command starts the server, so the
  // first command, new-session, must find it already written.
  std::vector<std::string> argv{"tmux", "-L", socket_};
  if (!work_.empty()) {
    argv.push_back("-f");
    argv.push_back(work_ + "/tmux.conf");
  }
  argv.insert(argv.end(), args.begin(), args.end());
  return runCollecting(argv, out);
}

bool TmuxSession::start(const std::string& command, const TmuxOptions& options) {
  if (work_.empty()) {
    error_ = "no work directory";
    return false;
  }
  width_ = options.width;
  height_ = options.height;
  // remain-on-exit keeps the pane even if the wrapper itself ends early, for example when its cd
  // fails.
  writeFile(work_ + "/tmux.conf",
            "set -g status off\n"
            "set -g remain-on-exit on\n"
            
            "set -sg escape-time 0\n" +
                (options.term.empty() ? std::string() : "set -g default-terminal " + shellQuote(options.term) + "\n"));

  // $$ is the pid of the shell running this script, and exec replaces that shell without changing
  // the pid, so the file names the program itself.
  std::string program = "echo $$ > " + shellQuote(work_ + "/pid") + "\nexec " + command + "\n";
  writeFile(work_ + "/program.sh", program);

  // Like an interactive shell, the wrapper outlives a Ctrl+C or Ctrl+\ sent
  // to the program; its children get the default actions back.
  std::string wrapper = "trap : INT QUIT\n";
  if (!options.directory.empty()) wrapper += "cd " + shellQuote(options.directory) + " || exit 111\n";
  // The order decides conflicts: a name both unset and listed in env ends up set, and options.term
  // overrides a TERM from env. Names go in unquoted, so they must be plain shell identifiers;
  // values are quoted.
  for (const auto& name : options.unset) wrapper += "unset " + name + "\n";
  for (const auto& [name, value] : options.env) wrapper += "export " + name + "=" + shellQuote(value) + "\n";
  if (!options.term.empty()) wrapper += "export TERM=" + shellQuote(options.term) + "\n";
  wrapper += "/bin/sh " + shellQuote(work_ + "/program.sh") + "\n";
  // Saved at once, because the stty below would overwrite $?.
  wrapper += "status=$?\n";
  wrapper += "stty -a > " + shellQuote(work_ + "/stty.tmp") + " 2>&1\n";
  // Writing to a .tmp name and renaming means a reader finds either no file or a complete one. The
  // stty file is put in place before the status file, so once exited() is true terminalSettings()
  // is ready too.
  wrapper += "mv " + shellQuote(work_ + "/stty.tmp") + " " + shellQuote(work_ + "/stty") + "\n";
  wrapper += "echo $status > " + shellQuote(work_ + "/status.tmp") + "\n";
  wrapper += "mv " + shellQuote(work_ + "/status.tmp") + " " + shellQuote(work_ + "/status") + "\n";
  // A pane that dies gets tmux's "Pane is dead" line, which scrolls the
  // screen by one row; staying alive keeps the screen exactly as left.
  wrapper += "exec sleep 2147483647\n";
  writeFile(work_ + "/wrapper.sh", wrapper);

  std::string out;
  int rc = tmux({"new-session", "-d", "-s", "main", "-x", std::to_string(options.width), "-y",
                 std::to_string(options.height), "/bin/sh " + shellQuote(work_ + "/wrapper.sh")},
                &out);
  if (rc != 0) {
    error_ = "tmux new-session failed: " + out;
    return false;
  }
  started_ = true;
  std::string path;
  tmux({"display-message", "-p", "#{socket_path}"}, &path);
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  socketPath_ = path;
  std::string panePid;
  tmux({"display-message", "-p", "-t", "main", "#{pane_pid}"}, &panePid);
  // The pane's process is the wrapper shell, and its final exec keeps the pid, so this number
  // stays right for the destructor's wait.
  wrapperPid_ = std::atoi(panePid.c_str());
  return true;
}

bool TmuxSession::sendKeys(std::initializer_list<std::string> keys) {
  return sendKeys(std::vector<std::string>(keys));
}

bool TmuxSession::sendKeys(const std::vector<std::string>& keys) {
  // One tmux call per key, in order. A failure stops the loop, but the keys before it have already
  // been sent.
  for (const auto& key : keys) {
    if (tmux({"send-keys", "-t", "main", key}) != 0) return false;
  }
  return true;
}

bool TmuxSession::sendText(const std::string& text) {
  // Without -l, tmux would look the text up as a key name: "Enter" would press the key instead of
  // typing five letters.
  return tmux({"send-keys", "-t", "main", "-l", text}) == 0;
}

std::string TmuxSession::capture(bool withEscapes) {
  // -N keeps trailing spaces, so a search for text that ends in a blank can match at the end of a
  // row.
  std::vector<std::string> args{"capture-pane", "-p", "-N", "-t", "main"};
  if (withEscapes) args.push_back("-e");
  std::string out;
  tmux(args, &out);
  return out;
}

namespace {

// Updates the pen by one SGR sequence, left to right. With 1;31;44 it becomes bold, foreground 1,
// background 4; 94 gives foreground 94 - 90 + 8 = 12. No codes at all means a reset, as 0 does.
// Unknown codes are ignored.
void applySgr(const std::vector<int>& codes, PaneCell& pen) {
  if (codes.empty()) {
    pen = PaneCell{};
    return;
  }
  for (std::size_t i = 0; i < codes.size(); ++i) {
    int code = codes[i];
    if (code == 0) {
      pen = PaneCell{};
    } else if (code == 1) {
      pen.bold = true;
    } else if (code == 22) {
      pen.bold = false;
    } else if (code == 7) {
      pen.reverse = true;
    } else if (code == 27) {
      pen.reverse = false;
    } else if (code >= 30 && code <= 37) {
      pen.foreground = code - 30;
    } else if (code >= 90 && code <= 97) {
      pen.foreground = code - 90 + 8;
    } else if (code == 39) {
      pen.foreground = -1;
    } else if (code >= 40 && code <= 47) {
      pen.background = code - 40;
    } else if (code >= 100 && code <= 107) {
      pen.background = code - 100 + 8;
    } else if (code == 49) {
      pen.background = -1;
    } else if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
      (code == 38 ? pen.foreground : pen.background) = codes[i + 2];
      // Steps over the 5 and the index, which are arguments and not codes of their own: 38;5;7
      // sets foreground 7 and must not also turn on reverse.
      i += 2;
    } else if ((code == 38 || code == 48) && i + 4 < codes.size() && codes[i + 1] == 2) {
      i += 4;  // true colour: not used by the program
    }
  }
}

// Reads the sequence length from the lead byte: 0xE2, which begins the box-drawing characters,
// gives 3. A stray continuation byte counts as 1, so the parser always moves forward.
std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::vector<std::vector<PaneCell>> parsePaneCells(const std::string& captured, int width, int height) {
  std::vector<std::vector<PaneCell>> rows(static_cast<std::size_t>(height),
                                          std::vector<PaneCell>(static_cast<std::size_t>(width)));
  // The pen lives across newlines, so colours carry into the next row until another sequence
  // changes them. Cells that no character reaches keep the PaneCell defaults, a blank in default
  // colours.
  PaneCell pen;
  int row = 0;
  int column = 0;
  for (std::size_t i = 0; i < captured.size() && row < height;) {
    unsigned char byte = static_cast<unsigned char>(captured[i]);
    if (byte == '\n') {
      ++row;
      column = 0;
      ++i;
      continue;
    }
    if (byte == 0x1B && i + 1 < captured.size() && captured[i + 1] == '[') {
      // Looks for the final byte of the sequence, 0x40 to 0x7E. Only those ending in m change the
      // pen; others are skipped whole. If the text ends first, i passes the end and the loop
      // stops.
      std::size_t end = i + 2;
      while (end < captured.size() && !(captured[end] >= 0x40 && captured[end] <= 0x7E)) ++end;
      if (end < captured.size() && captured[end] == 'm') {
        std::vector<int> codes;
        std::string numbers = captured.substr(i + 2, end - i - 2);
        std::size_t at = 0;
        // An empty part counts as 0, so 1;;31 gives 1, 0, 31. An empty parameter string skips the
        // loop and leaves codes empty, which applySgr() takes as a reset.
        while (at <= numbers.size() && !numbers.empty()) {
          std::size_t next = numbers.find_first_of(";:", at);
          std::string part = numbers.substr(at, next == std::string::npos ? std::string::npos : next - at);
          codes.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
          if (next == std::string::npos) break;
          at = next + 1;
        }
        applySgr(codes, pen);
      }
      i = end + 1;
      continue;
    }
    // Clamped so that a character cut off at the end of the text is not read past it. Every code
    // point takes one column here, and those beyond the width are counted but not stored.
    std::size_t length = std::min(utf8Length(byte), captured.size() - i);
    if (column < width) {
      PaneCell cell = pen;
      cell.glyph = captured.substr(i, length);
      rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = cell;
    }
    ++column;
    i += length;
  }
  return rows;
}

std::vector<std::vector<PaneCell>> TmuxSession::cells() { return parsePaneCells(capture(true), width_, height_); }

std::string TmuxSession::text(int row, int column, int length) {
  auto grid = cells();
  std::string out;
  if (row < 1 || row > static_cast<int>(grid.size())) return out;
  // Columns count from 1 and those outside the grid are skipped: text(6, 3, 4) joins grid[5][2] to
  // grid[5][5].
  for (int c = column; c < column + length && c <= static_cast<int>(grid[0].size()); ++c) {
    if (c >= 1) out += grid[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(c - 1)].glyph;
  }
  return out;
}

std::string TmuxSession::line(int row) {
  std::istringstream lines(capture());
  std::string text;
  for (int r = 1; std::getline(lines, text); ++r) {
    if (r == row) return text;
  }
  return "";
}

bool TmuxSession::waitFor(const std::string& text, double timeoutSeconds) {
  // Looks at least once, even with a timeout of 0, and once more after the deadline, so text that
  // arrives during the last sleep still counts. Rows are joined by newlines, so text wrapped over
  // two rows is not found.
  auto start = std::chrono::steady_clock::now();
  do {
    if (capture().find(text) != std::string::npos) return true;
    sleepMs(20);
  } while (secondsSince(start) < timeoutSeconds);
  return capture().find(text) != std::string::npos;
}

bool TmuxSession::waitForGone(const std::string& text, double timeoutSeconds) {
  auto start = std::chrono::steady_clock::now();
  do {
    // Text that has not been drawn yet also counts as gone, so wait for it to appear before
    // calling this.
    if (capture().find(text) == std::string::npos) return true;
    sleepMs(20);
  } while (secondsSince(start) < timeoutSeconds);
  return false;
}

bool TmuxSession::resize(int width, int height) {
  // cells() sizes its grid from these, so they have to follow the window.
  width_ = width;
  height_ = height;
  return tmux({"resize-window", "-t", "main", "-x", std::to_string(width), "-y", std::to_string(height)}) == 0;
}

std::string TmuxSession::readWorkFile(const std::string& name) const {
  // A file that does not exist yet reads as an empty string. programPid(), exited() and
  // exitStatus() rely on that for their "not yet" answers.
  std::ifstream file(work_ + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

int TmuxSession::programPid() { return std::atoi(readWorkFile("pid").c_str()); }

bool TmuxSession::exited() { return !readWorkFile("status").empty(); }

bool TmuxSession::waitForExit(double timeoutSeconds) {
  auto start = std::chrono::steady_clock::now();
  while (!exited()) {
    if (secondsSince(start) >= timeoutSeconds) return false;
    sleepMs(20);
  }
  return true;
}

int TmuxSession::exitStatus() {
  std::string status = readWorkFile("status");
  if (status.empty()) return -1;
  return std::atoi(status.c_str());
}

std::string TmuxSession::terminalSettings() { return readWorkFile("stty"); }

bool TmuxSession::alternateScreenOn() {
  std::string out;
  tmux({"display-message", "-p", "-t", "main", "#{alternate_on}"}, &out);
  // Tests only the first character, since tmux ends its answer with a newline.
  return out.rfind("1", 0) == 0;
}

bool TmuxSession::cursorShown() {
  std::string out;
  tmux({"display-message", "-p", "-t", "main", "#{cursor_flag}"}, &out);
  return out.rfind("1", 0) == 0;
}

std::pair<int, int> TmuxSession::cursorPosition() {
  std::string out;
  tmux({"display-message", "-p", "-t", "main", "#{cursor_y} #{cursor_x}"}, &out);
  int y = 0, x = 0;
  std::sscanf(out.c_str(), "%d %d", &y, &x);
  // tmux counts from 0 and callers from 1: an answer of "10 42" becomes row 11, column 43.
  return {y + 1, x + 1};
}

}  // namespace burolink
