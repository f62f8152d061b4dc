#include "modem/LastLine.h"

#include "call/CallProgress.h"

namespace burolink {

namespace {

std::string trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

void feedLastLine(LastLine& line, unsigned char byte) {
  if (byte == '\r' || byte == '\n' || byte == '\f') {
    // The LF of a CR LF pair finds building empty; without this test it would wipe the line that
    // the CR had just ended.
    if (!trimmed(line.building).empty()) line.ended = line.building;
    line.building.clear();
    return;
  }
  if (byte == '\t') byte = ' ';
  if (byte < 0x20 || byte > 0x7E) return;
  // Blanks ahead of the text do not count against the width.
  if (line.building.empty() && byte == ' ') return;
  // Text beyond the width is dropped, not wrapped.
  if (line.building.size() < static_cast<std::size_t>(progressWidth)) line.building += static_cast<char>(byte);
}

std::string lastLineShown(const LastLine& line) {
  std::string building = trimmed(line.building);
  return building.empty() ? trimmed(line.ended) : building;
}

}  // namespace burolink
