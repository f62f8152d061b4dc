#pragma once
// The 80 x 25 text screen as data: every cell a code page 437 byte and a DOS
// attribute (background * 16 + foreground). The terminal renders it; tests read it.
#include <cstdint>
#include <string>

namespace burolink {

struct ScreenCell {
  unsigned char ch = ' ';
  unsigned char attr = 0x07;
};

class Screen {
 public:
  static constexpr int rows = 25;
  static constexpr int cols = 80;

  Screen();

  void setColour(int foreground, int background);
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  unsigned char attribute() const;

  // Rows and columns count from 1. Out-of-range positions are clamped.
  void moveCursor(int row, int column);
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }

  // Writes at the cursor in the current colours and advances it. CR and LF
  // end the line; every other byte is stored as its glyph, so nothing written
  // here can act as a control sequence on the user's terminal.
  void write(const std::string& text);
  void writeByte(unsigned char byte);
  void lineEnd();
  void clear();

  void setCursorVisible(bool visible);
  bool cursorVisible() const { return cursorVisible_; }

  ScreenCell cell(int row, int column) const;
  void setCell(int row, int column, ScreenCell cell);
  void setAttribute(int row, int column, unsigned char attr);

  // The text of a row from a column, as raw code page 437 bytes.
  std::string text(int row, int column, int length) const;
  std::string rowText(int row) const { return text(row, 1, cols); }

  // Bumped on every change, so a renderer can skip a pass with nothing new.
  std::uint64_t generation() const { return generation_; }

 private:
  void advance();
  void scrollUp();

  ScreenCell cells_[rows][cols];
  int foreground_ = 0;
  int background_ = 0;
  int row_ = 1;
  int column_ = 1;
  bool cursorVisible_ = false;
  bool pendingWrap_ = false;  // the last column was written; wrap before the next byte
  std::uint64_t generation_ = 0;
};

}  // namespace burolink
