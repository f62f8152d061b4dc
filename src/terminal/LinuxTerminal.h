#pragma once
// The user's terminal, drawn with ncursesw from the 80 x 25 cells.
//
// The normal screen is used, not the alternate one, so that whatever the
// program showed last (the closing screen) stays in the terminal after it
// ends, as it did on DOS. Keys are not decoded by ncurses: the keyboard
// reads the input descriptor itself (see LinuxKeyboard).
#include <termios.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "terminal/KeyDecoder.h"
#include "platform/Platform.h"

struct screen;  // ncurses' SCREEN

namespace burolink {


class LinuxTerminal : public Terminal {
 public:
  static constexpr const char* tooSmallMessage = "BUROLINK needs a terminal of at least 80 x 25";

  LinuxTerminal() = default;
  ~LinuxTerminal() override;
  LinuxTerminal(const LinuxTerminal&) = delete;
  LinuxTerminal& operator=(const LinuxTerminal&) = delete;

  // Takes over the terminal on these descriptors: raw input without echo,
  // colours, the cursor. termName null means $TERM. The locale must be set
  // already (setlocale). False, with error() telling why, when it cannot.
  bool start(int inputFd = 0, int outputFd = 1, const char* termName = nullptr);

  void present(const Screen& screen) override;
  void beep() override;
  bool hasColours() const override { return colours_; }

  // Gives the terminal back in its normal state, the last screen still
  // visible and the cursor on the line below it. Safe to call again.
  void restore();

  // While the terminal is smaller than 80 x 25 it shows only the message;
  // the keyboard holds keys back meanwhile.
  bool tooSmall() const { return tooSmall_; }
  // Takes in a resize that came since the last screen: false when the
  // terminal is now too small, so that no key acts on a screen not shown.
  bool screenFits();
  bool utf8() const { return utf8_; }
  bool active() const { return active_; }
  int inputFd() const { return inputFd_; }
  // Teaches the decoder this terminal's key sequences and Backspace bytes
  // (terminfo's kbs and the erase character the terminal had at start).
  void configureDecoder(KeyDecoder& decoder) const;
  const std::string& error() const { return error_; }

 private:
  void leaveAlternateScreen();
  void makeRaw();
  void checkSize();
  void showTooSmall();
  void drawCell(int row, int column, ScreenCell cell);
  void colourFor(unsigned char attribute, unsigned& attributes, short& pair);
  short pairFor(int foreground, int background);
  void placeCursor(const Screen& screen);
  int rowBelowLastScreen() const;
  void writeOut(const std::string& bytes);

  ::screen* screen_ = nullptr;
  std::FILE* out_ = nullptr;
  std::FILE* in_ = nullptr;
  int inputFd_ = 0;
  int outputFd_ = 1;
  termios original_{};
  bool haveOriginal_ = false;
  bool active_ = false;
  bool colours_ = false;
  bool utf8_ = false;
  bool tooSmall_ = false;
  bool repaint_ = true;
  int shownRows_ = 0;
  int shownColumns_ = 0;
  int cursorShape_ = -1;
  int eraseChar_ = -1;  // stty erase at start, -1 for none
  std::uint64_t lastGeneration_ = 0;
  bool presentedOnce_ = false;
  ScreenCell last_[Screen::rows][Screen::cols]{};
  short pairs_[16 * 16]{};
  short nextPair_ = 1;
  std::string error_;
};

}  // namespace burolink
