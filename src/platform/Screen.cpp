/*
 * Keeps a grid of character cells and a cursor in memory. Written bytes go through writeByte,
 * which stores a cell in the current colours and lets advance and lineEnd move the cursor,
 * scrolling at the bottom. Operations that alter cells, cursor or visibility raise the generation
 * counter; a colour change alone does not, since it affects only later cells.
 */
#include "platform/Screen.h"

#include <algorithm>

namespace burolink {

Screen::Screen() { clear(); }

void Screen::setColour(int foreground, int background) {
  // Masking keeps the low four bits, so 17 becomes 1 and the value fits its half of the attribute
  // byte.
  foreground_ = foreground & 15;
  background_ = background & 15;
}

unsigned char Screen::attribute() const {
  return static_cast<unsigned char>(background_ * 16 + foreground_);
}

void Screen::moveCursor(int row, int column) {
  row_ = std::clamp(row, 1, rows);
  column_ = std::clamp(column, 1, cols);
  // A deliberate move cancels the postponed wrap; otherwise the next byte would start a new line
  // instead of landing at the chosen position.
  pendingWrap_ = false;
  ++generation_;
}

void Screen::write(const std::string& text) {
  for (char c : text) writeByte(static_cast<unsigned char>(c));
}

void Screen::writeByte(unsigned char byte) {
  if (byte == 13 || byte == 10) {
    lineEnd();
    return;
  }
  if (pendingWrap_) lineEnd();
  cells_[row_ - 1][column_ - 1] = ScreenCell{byte, attribute()};
  advance();
}

// Writing the last column leaves the cursor there until the next byte, so
// text that ends in the bottom-right cell does not scroll the screen.
void Screen::advance() {
  ++generation_;
  if (column_ < cols) {
    ++column_;
  } else {
    pendingWrap_ = true;
  }
}

void Screen::lineEnd() {
  ++generation_;
  pendingWrap_ = false;
  column_ = 1;
  if (row_ < rows) {
    ++row_;
  } else {
    scrollUp();
  }
}

void Screen::scrollUp() {
  // Rows are copied from the top down, so each one is read before it is overwritten.
  for (int r = 1; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) cells_[r - 1][c] = cells_[r][c];
  }
  for (int c = 0; c < cols; ++c) cells_[rows - 1][c] = ScreenCell{' ', attribute()};
}

void Screen::clear() {
  for (auto& line : cells_) {
    for (auto& c : line) c = ScreenCell{' ', attribute()};
  }
  row_ = 1;
  column_ = 1;
  pendingWrap_ = false;
  ++generation_;
}

void Screen::setCursorVisible(bool visible) {
  cursorVisible_ = visible;
  ++generation_;
}

ScreenCell Screen::cell(int row, int column) const {
  if (row < 1 || row > rows || column < 1 || column > cols) return ScreenCell{};
  return cells_[row - 1][column - 1];
}

void Screen::setCell(int row, int column, ScreenCell cell) {
  if (row < 1 || row > rows || column < 1 || column > cols) return;
  cells_[row - 1][column - 1] = cell;
  ++generation_;
}

void Screen::setAttribute(int row, int column, unsigned char attr) {
  if (row < 1 || row > rows || column < 1 || column > cols) return;
  cells_[row - 1][column - 1].attr = attr;
  ++generation_;
}

std::string Screen::text(int row, int column, int length) const {
  std::string out;
  if (row < 1 || row > rows) return out;
  // Columns left of the screen use up length without giving text: column -1 with length 5 yields
  // columns 1 to 3.
  for (int c = column; c < column + length && c <= cols; ++c) {
    if (c >= 1) out.push_back(static_cast<char>(cells_[row - 1][c - 1].ch));
  }
  return out;
}

}  // namespace burolink
