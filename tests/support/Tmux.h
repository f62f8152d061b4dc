#pragma once
// Runs a real program in a detached tmux session, for terminal tests.
//
// Every session has its own tmux server on a private socket (tmux -L <unique
// name>), so a test never touches the user's tmux; the destructor kills that
// server and removes the session's work files. The status line is off, so the
// pane is exactly the requested size, and the pane stays after the program
// ends (the wrapper sleeps on), so the screen it left behind can be read.
//
//   if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
//   TmuxOptions options;
//   options.directory = dir.path();
//   options.env = {{"BUROLINK_COM1", "none"}, ...};
//   TmuxSession tmux;
//   ASSERT_TRUE(tmux.start(shellQuote(BUROLINK_BINARY), options)) << tmux.lastError();
//   ASSERT_TRUE(tmux.waitFor("Main Menu", 10)) << tmux.capture();
//   tmux.sendKeys({"Down", "C-d", "Escape"});
//   tmux.sendText("y");
//   tmux.sendKeys({"Enter"});
//   ASSERT_TRUE(tmux.waitForExit(10));
//   EXPECT_EQ(tmux.exitStatus(), 0);
//   EXPECT_TRUE(terminalIsCooked(tmux.terminalSettings()));
//
// The command is one simple shell command line: a program and its arguments,
// quoted for /bin/sh (use shellQuote). It is exec'd, so programPid() is the
// program itself. After it ends, the wrapper records its exit status and runs
// `stty -a` on the same pane, which tells how the program left the terminal.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace burolink {

struct TmuxOptions {
  int width = 80;
  int height = 25;
  std::string directory;  // working directory of the command; empty: the test's own
  std::vector<std::pair<std::string, std::string>> env;  // set for the command
  std::string term;       // TERM inside the pane; empty: tmux's default-terminal
  std::vector<std::string> unset = {"NO_COLOR"};  // removed from the command's environment
};

// One cell of the pane as capture-pane -e shows it. Colours are ANSI numbers
// 0-15 (0 black, 1 red, 4 blue, 7 light grey, 8-15 the bright ones; note
// that DOS numbers blue 1 and red 4 the other way round), a 256-colour
// index, or -1 for the terminal's default.
struct PaneCell {
  std::string glyph = " ";  // the character, UTF-8
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool reverse = false;
};

class TmuxSession {
 public:
  // True when a tmux binary can be run.
  static bool available();
  static std::string missingMessage() { return "tmux is not installed; terminal test skipped"; }

  TmuxSession();
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Starts the command in a new detached session. False (see lastError) when
  // tmux refused.
  bool start(const std::string& command, const TmuxOptions& options = {});

  // Key names as tmux's send-keys knows them: "Down", "Up", "Enter", "Escape",
  // "Tab", "BTab", "BSpace", "C-d", "F1" ... "F10", "Home", "End", "PPage",
  // "NPage", "IC", "DC", single letters. Each name is sent as one key.
  bool sendKeys(std::initializer_list<std::string> keys);
  bool sendKeys(const std::vector<std::string>& keys);
  // Literal text, byte for byte (send-keys -l).
  bool sendText(const std::string& text);

  // The visible pane: 'height' lines joined with '\n'. With escapes, the SGR
  // colour sequences tmux reconstructs for each run of cells (capture-pane -e).
  std::string capture(bool withEscapes = false);
  // One line of the pane, counted from 1, without trailing blanks trimmed.
  std::string line(int row);
  // The pane as rows of cells (rows[row - 1][column - 1]), colours included.
  std::vector<std::vector<PaneCell>> cells();
  // The glyphs of one row from a column, UTF-8, as many cells as asked.
  std::string text(int row, int column, int length);
  // Polls the capture until the text appears; false after the timeout.
  bool waitFor(const std::string& text, double timeoutSeconds);
  // Polls until the text is gone from the capture.
  bool waitForGone(const std::string& text, double timeoutSeconds);

  // Resizes the window (and so the pane and the program's terminal).
  bool resize(int width, int height);

  // The program's process id (0 before it started).
  int programPid();
  // True once the command has ended.
  bool exited();
  bool waitForExit(double timeoutSeconds);
  // The exit status as the shell reports it (128 + n after signal n), or -1
  // while the command still runs.
  int exitStatus();
  // `stty -a` of the pane, taken right after the command ended; empty before.
  std::string terminalSettings();
  // tmux's view of the pane: alternate screen in use, cursor position (from 1).
  bool alternateScreenOn();
  std::pair<int, int> cursorPosition();  // row, column
  // tmux's cursor_flag: the program left the cursor shown.
  bool cursorShown();

  const std::string& lastError() const { return error_; }
  const std::string& workDirectory() const { return work_; }

  // Runs tmux with the given arguments on this session's socket; output in *out.
  int tmux(const std::vector<std::string>& args, std::string* out = nullptr);

 private:
  std::string readWorkFile(const std::string& name) const;

  std::string socket_;
  std::string socketPath_;
  int wrapperPid_ = 0;
  std::string work_;
  bool started_ = false;
  int width_ = 80;
  int height_ = 25;
  std::string error_;
};

// Parses capture-pane -e output into cells, width x height.
std::vector<std::vector<PaneCell>> parsePaneCells(const std::string& captured, int width, int height);

// Quotes a word for /bin/sh.
std::string shellQuote(const std::string& word);

// True when stty -a output shows a normal line-editing terminal: canonical
// input, echo, and output processing on.
bool terminalIsCooked(const std::string& sttyAll);

}  // namespace burolink
