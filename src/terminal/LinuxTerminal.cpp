#include "terminal/LinuxTerminal.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <initializer_list>

#include "terminal/Cp437.h"
#include "system/Settings.h"
#include "system/Signals.h"

namespace burolink {

namespace {

// DOS colour number (0-7) to curses colour: the orders differ (DOS 1 is
// blue, ANSI 1 is red).
constexpr short dosToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

LinuxTerminal* activeTerminal = nullptr;
bool atExitRegistered = false;

void restoreAtExit() {
  if (activeTerminal) activeTerminal->restore();
}

// A terminfo string capability, or empty when the terminal has none.
std::string capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  return value;
}

bool noColourRequested() {
  const char* value = setting("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

bool localeIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// True when the locale's character set can show this character.
bool localeCanShow(wchar_t wide) {
  char buffer[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(buffer, wide, &state) != static_cast<std::size_t>(-1);
}

bool sameCell(ScreenCell a, ScreenCell b) { return a.ch == b.ch && a.attr == b.attr; }

// Why the screens cannot be drawn on this terminal type, or empty when they
// can: ncurses would start on a type without cursor addressing and show a
// blank or garbled screen.
std::string terminalTypeProblem(const std::string& name, int fd) {
  const std::string advice =
      "\nBUROLINK needs one that can: xterm-256color, tmux-256color, screen or linux";
  TERMINAL* before = cur_term;
  int status = 0;
  if (setupterm(name.c_str(), fd, &status) != OK) {
    set_curterm(before);
    return "TERM=" + name + ": no such terminal type in the terminfo database" + advice;
  }
  bool addressable = !capability("cup").empty() && tigetflag("gn") <= 0 && tigetflag("hc") <= 0;
  del_curterm(set_curterm(before));
  if (!addressable) return "TERM=" + name + ": this terminal type cannot place the cursor" + advice;
  return "";
}

}  // namespace

LinuxTerminal::~LinuxTerminal() { restore(); }

bool LinuxTerminal::start(int inputFd, int outputFd, const char* termName) {
  if (active_) return true;
  inputFd_ = inputFd;
  outputFd_ = outputFd;
  if (!isatty(inputFd) || !isatty(outputFd)) {
    error_ = "standard input and output must be a terminal";
    return false;
  }
  if (tcgetattr(outputFd, &original_) == 0) haveOriginal_ = true;
  // The erase character as the user had it, before raw mode hides it.
  termios input{};
  if (tcgetattr(inputFd, &input) == 0 && input.c_cc[VERASE] != _POSIX_VDISABLE) eraseChar_ = input.c_cc[VERASE];
  const char* name = termName ? termName : std::getenv("TERM");
  if (name == nullptr || name[0] == '\0') {
    error_ = "TERM is not set";
    return false;
  }
  error_ = terminalTypeProblem(name, outputFd);
  if (!error_.empty()) return false;
  int outCopy = dup(outputFd);
  int inCopy = dup(inputFd);
  out_ = outCopy >= 0 ? fdopen(outCopy, "w") : nullptr;
  in_ = inCopy >= 0 ? fdopen(inCopy, "r") : nullptr;
  if (out_ == nullptr || in_ == nullptr) {
    error_ = std::string("cannot open the terminal: ") + std::strerror(errno);
    return false;
  }
  screen_ = newterm(name, out_, in_);
  if (screen_ == nullptr) {
    error_ = std::string("unknown terminal type \"") + name + "\"";
    return false;
  }
  set_term(screen_);
  active_ = true;
  utf8_ = localeIsUtf8();
  makeRaw();
  leaveAlternateScreen();
  colours_ = has_colors() && !noColourRequested();
  if (colours_ && start_color() != OK) colours_ = false;
  if (colours_ && COLORS < 8) colours_ = false;
  // Every cell has its own pair; the terminal's default colours are left for
  // what lies outside the 80 x 25 cells and for resetting after each update.
  if (colours_) use_default_colors();

  activeTerminal = this;
  if (!atExitRegistered) {
    std::atexit(restoreAtExit);
    atExitRegistered = true;
  }
  if (haveOriginal_) {
    std::string reset = capability("sgr0") + capability("cnorm") + "\r\n";
    signals::setCrashRestore(outputFd_, original_, reset.data(), reset.size());
  }
  checkSize();
  return true;
}

void LinuxTerminal::makeRaw() {
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  // Raw input, but Ctrl+C and a hang-up still reach the program as signals
  // (it then hangs up the modem and restores the terminal); Ctrl+\ would
  // dump core and is switched off.
  termios mode;
  if (tcgetattr(outputFd_, &mode) == 0) {
    mode.c_lflag |= ISIG;
    mode.c_cc[VQUIT] = _POSIX_VDISABLE;
    mode.c_cc[VSUSP] = _POSIX_VDISABLE;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    tcsetattr(outputFd_, TCSANOW, &mode);
    def_prog_mode();
  }
}

void LinuxTerminal::leaveAlternateScreen() {
  // ncurses switches to the alternate screen as it starts; switch straight
  // back and blank both strings (in place: ncurses reads these very bytes),
  // so that nothing switches again at the end or after a suspend.
  std::string leave = capability("rmcup");
  refresh();
  if (!leave.empty()) writeOut(leave);
  for (const char* name : {"smcup", "rmcup"}) {
    char* value = tigetstr(name);
    if (value != nullptr && value != reinterpret_cast<char*>(-1)) value[0] = '\0';
  }
  clearok(curscr, TRUE);
  repaint_ = true;
}

void LinuxTerminal::writeOut(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(outputFd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

void LinuxTerminal::checkSize() {
  if (signals::takeResize()) {
    winsize size{};
    if (ioctl(outputFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      resizeterm(size.ws_row, size.ws_col);
    }
    repaint_ = true;
  }
  if (LINES != shownRows_ || COLS != shownColumns_) {
    shownRows_ = LINES;
    shownColumns_ = COLS;
    repaint_ = true;
  }
  bool small = LINES < Screen::rows || COLS < Screen::cols;
  if (small != tooSmall_) repaint_ = true;
  tooSmall_ = small;
}

bool LinuxTerminal::screenFits() {
  if (active_) checkSize();
  return !tooSmall_;
}

void LinuxTerminal::showTooSmall() {
  erase();
  attrset(A_NORMAL);
  std::string message = std::string(tooSmallMessage) + " (this one is " + std::to_string(COLS) + " x " +
                        std::to_string(LINES) + ")";
  // Word-wrap onto as many rows as the width needs.
  int row = 0;
  std::size_t at = 0;
  while (at < message.size() && row < LINES) {
    std::size_t width = static_cast<std::size_t>(COLS > 0 ? COLS : 1);
    std::size_t take = std::min(width, message.size() - at);
    if (at + take < message.size()) {
      std::size_t blank = message.rfind(' ', at + take);
      if (blank != std::string::npos && blank > at) take = blank - at;
    }
    mvaddnstr(row++, 0, message.c_str() + at, static_cast<int>(take));
    at += take;
    while (at < message.size() && message[at] == ' ') ++at;
  }
  leaveok(stdscr, TRUE);
  if (cursorShape_ != 0) {
    curs_set(0);
    cursorShape_ = 0;
  }
  refresh();
}

void LinuxTerminal::present(const Screen& screen) {
  if (!active_) return;
  checkSize();
  if (tooSmall_) {
    if (repaint_) showTooSmall();
    repaint_ = false;
    presentedOnce_ = false;  // everything again once it has grown
    return;
  }
  if (!repaint_ && presentedOnce_ && screen.generation() == lastGeneration_) return;
  bool all = repaint_ || !presentedOnce_;
  if (all) {
    erase();
    clearok(curscr, TRUE);
  }
  for (int row = 1; row <= Screen::rows; ++row) {
    for (int column = 1; column <= Screen::cols; ++column) {
      ScreenCell cell = screen.cell(row, column);
      ScreenCell& last = last_[row - 1][column - 1];
      if (!all && sameCell(cell, last)) continue;
      drawCell(row - 1, column - 1, cell);
      last = cell;
    }
  }
  placeCursor(screen);
  refresh();
  lastGeneration_ = screen.generation();
  presentedOnce_ = true;
  repaint_ = false;
}

void LinuxTerminal::placeCursor(const Screen& screen) {
  int shape = screen.cursorVisible() ? 2 : 0;
  leaveok(stdscr, shape == 0 ? TRUE : FALSE);
  if (shape != 0) move(screen.cursorRow() - 1, screen.cursorColumn() - 1);
  if (shape != cursorShape_) {
    if (shape == 0) {
      curs_set(0);
    } else {
      // cnorm first: under tmux and screen cvvis alone does not undo civis.
      // Then the block where the terminal has one (cvvis).
      curs_set(1);
      curs_set(2);
    }
    cursorShape_ = shape;
  }
}

void LinuxTerminal::drawCell(int row, int column, ScreenCell cell) {
  unsigned attributes = 0;
  short pair = 0;
  colourFor(cell.attr, attributes, pair);
  unsigned char byte = cell.ch;
  if (!colours_ && (cell.attr & 15) == (cell.attr >> 4)) byte = ' ';  // same colours: invisible

  wchar_t wide[2] = {static_cast<wchar_t>(cp437ToUnicode(byte)), 0};
  if (!utf8_) {
    Cp437Fallback fallback = cp437Fallback(byte);
    if (fallback.acs != 0 && NCURSES_ACS(fallback.acs) != 0) {
      mvaddch(row, column, NCURSES_ACS(fallback.acs) | attributes | static_cast<chtype>(COLOR_PAIR(pair)));
      return;
    }
    if (byte >= 0x80 && localeCanShow(wide[0])) {
      // An accented letter the locale's own character set has.
    } else {
      wide[0] = static_cast<wchar_t>(fallback.ascii);
    }
  }
  cchar_t glyph;
  setcchar(&glyph, wide, attributes, pair, nullptr);
  mvadd_wch(row, column, &glyph);
}

void LinuxTerminal::colourFor(unsigned char attribute, unsigned& attributes, short& pair) {
  int foreground = attribute & 15;
  int background = attribute >> 4;
  attributes = A_NORMAL;
  pair = 0;
  if (!colours_) {
    // Monochrome: a light background is reverse video, bright is bold and
    // dark grey (the shadows) dim.
    if (background == 7 || background >= 8) attributes |= A_REVERSE;
    if (foreground == 8) attributes |= A_DIM;
    if (foreground > 8) attributes |= A_BOLD;
    return;
  }
  bool sixteen = COLORS >= 16;
  int curseForeground = dosToCurses[foreground & 7];
  int curseBackground = dosToCurses[background & 7];
  if (foreground >= 8) {
    if (sixteen) {
      curseForeground += 8;
    } else {
      attributes |= A_BOLD;
    }
  }
  if (background >= 8 && sixteen) curseBackground += 8;
  pair = pairFor(curseForeground, curseBackground);
}

short LinuxTerminal::pairFor(int foreground, int background) {
  short& slot = pairs_[foreground * 16 + background];
  if (slot != 0) return slot;
  if (nextPair_ >= COLOR_PAIRS) return 0;  // out of pairs: the terminal's default colours
  if (init_pair(nextPair_, static_cast<short>(foreground), static_cast<short>(background)) != OK) return 0;
  slot = nextPair_++;
  return slot;
}

void LinuxTerminal::beep() {
  if (!active_) return;
  ::beep();
}

int LinuxTerminal::rowBelowLastScreen() const {
  // Below the last row that shows anything, and at least below row 2 (the
  // closing screen's label and its blank line).
  int last = 2;
  for (int row = Screen::rows; row > 2; --row) {
    bool used = false;
    for (int column = 0; column < Screen::cols && !used; ++column) {
      ScreenCell cell = last_[row - 1][column];
      used = (cell.ch != ' ' && cell.ch != 0) || (cell.attr >> 4) != 0;
    }
    if (used) {
      last = row;
      break;
    }
  }
  return last + 1;
}

void LinuxTerminal::restore() {
  if (!active_) return;
  active_ = false;
  if (activeTerminal == this) activeTerminal = nullptr;
  signals::clearCrashRestore();
  set_term(screen_);
  attrset(A_NORMAL);
  curs_set(1);
  refresh();
  endwin();
  // endwin leaves the cursor on the bottom row; put it under the last screen.
  int row = presentedOnce_ ? rowBelowLastScreen() : 1;
  std::string move;
  if (row <= LINES) {
    const char* cup = tigetstr("cup");
    if (cup != nullptr && cup != reinterpret_cast<char*>(-1)) move = tiparm(cup, row - 1, 0);
  } else {
    move = "\r\n";
  }
  move += capability("sgr0");
  writeOut(move);
  if (haveOriginal_) tcsetattr(outputFd_, TCSADRAIN, &original_);
  delscreen(screen_);
  screen_ = nullptr;
  if (out_) std::fclose(out_);
  if (in_) std::fclose(in_);
  out_ = nullptr;
  in_ = nullptr;
}

void LinuxTerminal::configureDecoder(KeyDecoder& decoder) const {
  struct Binding {
    const char* name;
    Key key;
  };
  static const Binding bindings[] = {
      {"kcuu1", {0, scancode::up}},     {"kcud1", {0, scancode::down}},    {"kcub1", {0, scancode::left}},
      {"kcuf1", {0, scancode::right}},  {"khome", {0, scancode::home}},    {"kend", {0, scancode::end}},
      {"kpp", {0, scancode::pageUp}},   {"knp", {0, scancode::pageDown}},  {"kich1", {0, scancode::insert}},
      {"kdch1", {0, scancode::del}},    {"kcbt", {0, scancode::shiftTab}}, {"kf1", {0, 59}},
      {"kf2", {0, 60}},                 {"kf3", {0, 61}},                  {"kf4", {0, 62}},
      {"kf5", {0, 63}},                 {"kf6", {0, 64}},                  {"kf7", {0, 65}},
      {"kf8", {0, 66}},                 {"kf9", {0, 67}},                  {"kf10", {0, 68}},
      {"kent", {keycode::enter, 0}},
  };
  decoder.setUtf8(utf8_);
  if (!active_) return;
  for (const auto& binding : bindings) {
    std::string sequence = capability(binding.name);
    if (!sequence.empty()) decoder.addSequence(sequence, binding.key);
  }
  if (eraseChar_ >= 0) decoder.setEraseByte(static_cast<unsigned char>(eraseChar_));
  std::string backspace = capability("kbs");
  if (backspace.size() == 1 && (backspace[0] == 8 || backspace[0] == 127)) {
    decoder.setBackspaceByte(static_cast<unsigned char>(backspace[0]));
  } else if (!backspace.empty()) {
    decoder.addSequence(backspace, Key{keycode::backspace, 0});
  }
}

}  // namespace burolink
