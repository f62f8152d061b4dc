// The renderer on a pseudo-terminal: what bytes reach the terminal for the
// cells, without a real terminal in the loop.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "terminal/LinuxKeyboard.h"
#include "terminal/LinuxTerminal.h"
#include "platform/Screen.h"
#include "system/Signals.h"

namespace burolink {

namespace {

// A pseudo-terminal whose far end is read into a string all the time, so the
// terminal never blocks on a full buffer.
class PtyRecorder {
 public:
  PtyRecorder() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    reader_ = std::thread([this] { readLoop(); });
  }
  ~PtyRecorder() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return slave_ >= 0; }
  int slave() const { return slave_; }
  // What the user types, as the terminal sends it.
  void type(const std::string& bytes) {
    ssize_t ignored = write(master_, bytes.data(), bytes.size());
    (void)ignored;
  }
  // The terminal window changes size; the kernel would also signal the
  // terminal's own process group, which the test stands in for.
  void resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
    raise(SIGWINCH);
  }

  // Everything received since the last take, once nothing more came for a while.
  std::string take() {
    std::size_t seen = size();
    for (int quiet = 0; quiet < 5;) {
      usleep(20000);
      std::size_t now = size();
      quiet = now == seen ? quiet + 1 : 0;
      seen = now;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    out.swap(bytes_);
    return out;
  }

 private:
  std::size_t size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_.size();
  }
  void readLoop() {
    while (!stop_) {
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 20) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      bytes_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string bytes_;
};

class LocaleScope {
 public:
  explicit LocaleScope(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
    ok_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~LocaleScope() { std::setlocale(LC_ALL, saved_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

// Drops escape sequences (CSI, SS3, charset selections), leaving the text
// and the plain control bytes ncurses uses to move.
std::string withoutEscapes(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') {
      out += bytes[i];
      continue;
    }
    if (i + 1 >= bytes.size()) break;
    char kind = bytes[i + 1];
    if (kind == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
      i = end;
    } else if (kind == '(' || kind == ')' || kind == 'O') {
      i += 2;
    } else {
      i += 1;
    }
  }
  return out;
}

// Every byte 0 to 255 once, in rows 3 to 6, on light grey text over blue.
Screen everyByteScreen() {
  Screen screen;
  screen.setColour(7, 1);
  screen.clear();
  for (int byte = 0; byte < 256; ++byte) {
    screen.setCell(3 + byte / 64, 1 + byte % 64, ScreenCell{static_cast<unsigned char>(byte), 0x17});
  }
  return screen;
}

class LinuxTerminalPty : public ::testing::Test {
 protected:
  void startTerminal(const char* locale) {
    locale_ = std::make_unique<LocaleScope>(locale);
    if (!locale_->ok()) GTEST_SKIP() << "locale " << locale << " is not installed";
    ASSERT_TRUE(pty.ok());
    if (!terminal.start(pty.slave(), pty.slave(), "xterm-256color")) {
      GTEST_SKIP() << "no xterm-256color terminfo: " << terminal.error();
    }
    pty.take();  // the set-up strings
  }
  void TearDown() override { terminal.restore(); }

  PtyRecorder pty;
  std::unique_ptr<LocaleScope> locale_;
  LinuxTerminal terminal;
};

TEST_F(LinuxTerminalPty, CellBytesAreGlyphsNeverControls) {
  unsetenv("NO_COLOR");
  startTerminal("C.UTF-8");
  ASSERT_TRUE(terminal.utf8());
  terminal.present(everyByteScreen());
  std::string out = pty.take();
  for (const char* glyph : {"\u263a", "\u2022", "\u25d8", "\u25cb", "\u2190", "\u2302", "\u00c7", "\u2591",
                            "\u2502", "\u2500", "\u250c", "\u2588", "\u25a0", "\u00a0"}) {
    EXPECT_NE(out.find(glyph), std::string::npos) << glyph;
  }
  std::string text = withoutEscapes(out);
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Only the motions ncurses itself uses: backspace, tab, line feed, return.
    bool motion = byte == 8 || byte == 9 || byte == 10 || byte == 13;
    EXPECT_FALSE((byte < 0x20 && !motion) || byte == 0x7F) << "control byte " << int(byte) << " reached the terminal";
  }
  EXPECT_EQ(out.find('\x07'), std::string::npos);  // no cell rang the bell
}

TEST_F(LinuxTerminalPty, DosColoursBecomeTheirAnsiCounterparts) {
  unsetenv("NO_COLOR");
  startTerminal("C.UTF-8");
  ASSERT_TRUE(terminal.hasColours());
  Screen screen;
  screen.setCell(1, 1, ScreenCell{'R', 0x14});  // red (DOS 4) on blue (DOS 1)
  screen.setCell(1, 2, ScreenCell{'Y', 0x6E});  // yellow (14) on brown (6)
  screen.setCell(1, 3, ScreenCell{'G', 0x38});  // dark grey (8) on cyan (3)
  terminal.present(screen);
  std::string out = pty.take();
  EXPECT_NE(out.find("\x1b[31m"), std::string::npos);  // ANSI 1 is red
  EXPECT_NE(out.find("\x1b[44m"), std::string::npos);  // ANSI 4 is blue
  EXPECT_NE(out.find("\x1b[93m"), std::string::npos);  // bright yellow
  EXPECT_NE(out.find("\x1b[43m"), std::string::npos);  // brown is ANSI yellow
  EXPECT_NE(out.find("\x1b[90m"), std::string::npos);  // dark grey
  EXPECT_NE(out.find("\x1b[46m"), std::string::npos);  // cyan
}

TEST_F(LinuxTerminalPty, OnlyChangedCellsAreSent) {
  unsetenv("NO_COLOR");
  startTerminal("C.UTF-8");
  Screen screen = everyByteScreen();
  terminal.present(screen);
  std::size_t full = pty.take().size();
  EXPECT_GT(full, 256u);  // every byte's glyph at least

  terminal.present(screen);  // nothing new
  EXPECT_EQ(pty.take().size(), 0u);

  screen.setCell(12, 40, ScreenCell{'X', 0x17});
  terminal.present(screen);
  std::string one = pty.take();
  EXPECT_NE(one.find('X'), std::string::npos);
  EXPECT_LT(one.size(), 48u) << ::testing::PrintToString(one);
}

TEST_F(LinuxTerminalPty, WithoutColoursLightBackgroundsAreReverseVideo) {
  setenv("NO_COLOR", "1", 1);
  startTerminal("C.UTF-8");
  unsetenv("NO_COLOR");
  EXPECT_FALSE(terminal.hasColours());
  Screen screen;
  screen.setCell(1, 1, ScreenCell{'A', 0x70});  // black on light grey
  screen.setCell(1, 2, ScreenCell{'B', 0x0F});  // white on black
  screen.setCell(1, 3, ScreenCell{'C', 0x17});  // light grey on blue
  terminal.present(screen);
  std::string out = pty.take();
  EXPECT_TRUE(std::regex_search(out, std::regex("\x1b\\[[0-9;]*7[;m]"))) << "no reverse video";
  EXPECT_TRUE(std::regex_search(out, std::regex("\x1b\\[[0-9;]*1[;m]"))) << "no bold";
  EXPECT_FALSE(std::regex_search(out, std::regex("\x1b\\[(3|4|9|10)[0-7]m"))) << "a colour was sent";
  EXPECT_EQ(out.find("38;5"), std::string::npos);
}

TEST_F(LinuxTerminalPty, WithoutUtf8FramesUseLineDrawingCharacters) {
  unsetenv("NO_COLOR");
  startTerminal("C");
  ASSERT_FALSE(terminal.utf8());
  terminal.present(everyByteScreen());
  std::string out = pty.take();
  EXPECT_NE(out.find("\x1b(0"), std::string::npos);  // the line-drawing set is selected
  for (char c : out) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "a byte the locale cannot show";
}

// What a line in debug mode may send: a title change (OSC), a screen clear,
// a status request (DCS), the bell, a C1 CSI and a lone ESC.
const std::string hostileLine = std::string("\x1b]0;OWNED\x07 \x1b[2J \x1bP$q m\x1b\\ \x07\x9b" "31m \x1b") + "c";

TEST_F(LinuxTerminalPty, LineBytesInTheCellsNeverActOnTheTerminal) {
  unsetenv("NO_COLOR");
  for (const char* locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    LocaleScope scope(locale);
    if (!scope.ok()) continue;
    LinuxTerminal local;
    ASSERT_TRUE(local.start(pty.slave(), pty.slave(), "xterm-256color")) << local.error();
    Screen screen;
    screen.setColour(7, 0);
    screen.clear();
    local.present(screen);
    pty.take();  // the first screen, which clears the terminal as it should

    screen.moveCursor(20, 1);
    screen.write(hostileLine);  // as debug echo writes what arrives
    local.present(screen);
    std::string out = pty.take();
    local.restore();
    pty.take();
    EXPECT_EQ(out.find('\x07'), std::string::npos) << "the bell rang";
    EXPECT_EQ(out.find("\x1b]"), std::string::npos) << "an OSC reached the terminal";
    EXPECT_EQ(out.find("\x1bP"), std::string::npos) << "a DCS reached the terminal";
    EXPECT_EQ(out.find("\x1b[2J"), std::string::npos) << "the screen was cleared";
    EXPECT_EQ(out.find("\x1b" "c"), std::string::npos) << "the terminal was reset";
    // Every ESC that went out is one of the renderer's own CSI, SS3 or
    // character set selections.
    for (std::size_t at = out.find('\x1b'); at != std::string::npos; at = out.find('\x1b', at + 1)) {
      ASSERT_LT(at + 1, out.size());
      EXPECT_NE(std::string("[(O").find(out[at + 1]), std::string::npos) << ::testing::PrintToString(out.substr(at, 8));
    }
    if (std::string(locale) == "C.UTF-8") {
      // ESC and BEL drawn as their glyphs, the text between them as text.
      EXPECT_NE(out.find("\u2190]0;OWNED\u2022"), std::string::npos) << ::testing::PrintToString(out);
      EXPECT_NE(out.find("\u00a2" "31m"), std::string::npos);  // 0x9B is the cent sign, not a CSI
    } else {
      for (char c : out) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    }
  }
}

TEST_F(LinuxTerminalPty, RestoreLeavesTheScreenAndMovesBelowIt) {
  unsetenv("NO_COLOR");
  startTerminal("C.UTF-8");
  Screen screen;
  screen.setColour(7, 4);
  screen.write(" BUROLINK 2.15   ");
  terminal.present(screen);
  pty.take();
  terminal.restore();
  std::string out = pty.take();
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);       // nothing cleared
  EXPECT_EQ(out.find("\x1b[?1049"), std::string::npos);    // no screen switch
  EXPECT_NE(out.find("\x1b[3;1H"), std::string::npos) << out;  // row 3, column 1
  terminal.restore();                                       // again: nothing happens
  EXPECT_EQ(pty.take().size(), 0u);
}

// A key typed after the terminal shrank, before any screen was shown again
// (a loop busy with the line), must not reach the form behind the message:
// it waits, and acts once the terminal is big enough again.
TEST_F(LinuxTerminalPty, KeysTypedWhileTooSmallWaitUntilTheScreenFitsAgain) {
  ASSERT_TRUE(signals::install());
  startTerminal("C.UTF-8");
  LinuxKeyboard keyboard(terminal);
  keyboard.configure();
  Screen screen;
  terminal.present(screen);
  pty.take();

  pty.resize(20, 60);
  pty.type("X");
  pollfd typed{pty.slave(), POLLIN, 0};
  ASSERT_EQ(poll(&typed, 1, 2000), 1);
  Key key{};
  EXPECT_FALSE(keyboard.keyWaiting());
  EXPECT_FALSE(keyboard.readKey(key)) << "the X acted on a screen nobody sees";
  terminal.present(screen);
  EXPECT_NE(withoutEscapes(pty.take()).find("at least 80 x 25"), std::string::npos);
  EXPECT_FALSE(keyboard.readKey(key));

  pty.resize(25, 80);
  ASSERT_TRUE(keyboard.readKey(key));
  EXPECT_EQ(key.code, 'X');
  EXPECT_FALSE(key.extended());
}

// A send the far end holds asks for ESC and takes no key: ESC behind a
// letter is seen, and both keys then come in the order typed.
TEST_F(LinuxTerminalPty, EscapeWaitingSeesEscBehindAKeyAndTakesNone) {
  startTerminal("C.UTF-8");
  LinuxKeyboard keyboard(terminal);
  keyboard.configure();
  Screen screen;
  terminal.present(screen);
  pty.take();
  EXPECT_FALSE(keyboard.escapeWaiting());

  pty.type("x\x1b");
  bool seen = false;
  for (int waits = 0; waits < 400 && !seen; ++waits) {
    seen = keyboard.escapeWaiting();
    if (!seen) poll(nullptr, 0, 5);
  }
  EXPECT_TRUE(seen);
  Key key{};
  ASSERT_TRUE(keyboard.readKey(key));
  EXPECT_EQ(key.code, 'x');
  ASSERT_TRUE(keyboard.readKey(key));
  EXPECT_EQ(key.code, keycode::escape);
  EXPECT_FALSE(keyboard.escapeWaiting());
}

// xterm-256color's kbs is ^?; a user whose stty erase is ^H gets Backspace
// from either byte.
TEST_F(LinuxTerminalPty, TheEraseCharacterOfTheTerminalIsBackspaceToo) {
  termios mode{};
  ASSERT_EQ(tcgetattr(pty.slave(), &mode), 0);
  mode.c_cc[VERASE] = 8;
  ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &mode), 0);
  startTerminal("C.UTF-8");
  LinuxKeyboard keyboard(terminal);
  keyboard.configure();
  pty.type("\x08\x7f");
  std::vector<int> codes;
  Key key{};
  for (int tries = 0; tries < 200 && codes.size() < 2; ++tries) {
    if (keyboard.readKey(key)) {
      codes.push_back(key.code);
    } else {
      usleep(10000);
    }
  }
  EXPECT_EQ(codes, (std::vector<int>{keycode::backspace, keycode::backspace}));
}

}  // namespace

}  // namespace burolink
