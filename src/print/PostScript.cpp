#include "print/PostScript.h"

#include <cstring>

#include "platform/Files.h"
#include "print/ReportFiles.h"
#include "ui/App.h"
#include "ui/TextHelpers.h"

namespace burolink {

namespace {

constexpr std::size_t outputBlock = 64 * 1024;
constexpr std::size_t escapeChunk = 4096;
constexpr int firstBaseline = 724;
constexpr int lineStep = 11;
constexpr int linesPerPage = 60;
constexpr unsigned char deleteChar = 127;

enum : unsigned char { plain = 0, backslashed = 1, octal = 2 };

// How each byte goes into a PostScript string. Control bytes are written as
// octal escapes: the string holds the same byte, but a raw Ctrl+D, Ctrl+C or
// Ctrl+T in the report would end, interrupt or query the printer's job.
struct EscapeTable {
  unsigned char kind[256];
  EscapeTable() {
    for (int byte = 0; byte < 256; ++byte) {
      kind[byte] = byte < 32 || byte == deleteChar ? octal : plain;
    }
    kind[static_cast<unsigned char>('(')] = backslashed;
    kind[static_cast<unsigned char>(')')] = backslashed;
    kind[static_cast<unsigned char>('\\')] = backslashed;
  }
};
const EscapeTable escapes;

const std::string fontLine = "/Courier findfont  10  scalefont setfont";

}  // namespace

PostScriptWriter::PostScriptWriter(Emit emit, void* context)
    : emit_(emit), context_(context), buffer_(outputBlock, '\0') {}

void PostScriptWriter::flush() {
  if (used_ > 0) emit_(context_, buffer_.data(), used_);
  used_ = 0;
}

void PostScriptWriter::reserve(std::size_t length) {
  if (used_ + length <= buffer_.size()) return;
  flush();
  if (length > buffer_.size()) buffer_.resize(length);
}

void PostScriptWriter::out(const std::string& text) {
  reserve(text.size());
  std::memcpy(buffer_.data() + used_, text.data(), text.size());
  used_ += text.size();
}

void PostScriptWriter::outLine(const char* text, std::size_t length) {
  reserve(length + 2);
  std::memcpy(buffer_.data() + used_, text, length);
  used_ += length;
  buffer_[used_++] = '\r';
  buffer_[used_++] = '\n';
}

void PostScriptWriter::outNumber(int value) {
  if (value < 0) {
    out(numberText(value));
    return;
  }
  char digits[16];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  reserve(static_cast<std::size_t>(count) + 2);
  char* at = buffer_.data() + used_;
  *at++ = ' ';
  while (count > 0) *at++ = digits[--count];
  *at++ = ' ';
  used_ = static_cast<std::size_t>(at - buffer_.data());
}

void PostScriptWriter::outEscaped(const char* text, std::size_t length) {
  while (length > 0) {
    std::size_t piece = length < escapeChunk ? length : escapeChunk;
    reserve(piece * 4);
    char* at = buffer_.data() + used_;
    for (std::size_t i = 0; i < piece; ++i) {
      auto byte = static_cast<unsigned char>(text[i]);
      switch (escapes.kind[byte]) {
        case plain:
          *at++ = static_cast<char>(byte);
          break;
        case backslashed:
          *at++ = '\\';
          *at++ = static_cast<char>(byte);
          break;
        default:
          *at++ = '\\';
          *at++ = static_cast<char>('0' + (byte >> 6));
          *at++ = static_cast<char>('0' + ((byte >> 3) & 7));
          *at++ = static_cast<char>('0' + (byte & 7));
          break;
      }
    }
    used_ = static_cast<std::size_t>(at - buffer_.data());
    text += piece;
    length -= piece;
  }
}

void PostScriptWriter::prolog(const std::string& dateText, const std::string& timeText) {
  static const char* const before[] = {"%!PS-Adobe-3.0", "%%Title: Credit Report"};
  static const char* const after[] = {"%%Orientation: Portrait",
                                      "%%BoundingBox: 0 0 576 756",
                                      "%%Pages: 1",
                                      "%%EndComments",
                                      "%%BeginSetup",
                                      "/#copies 1  def",
                                      "/gr /grestore  load def",
                                      "/gs /gsave     load def",
                                      "/ms  {moveto show} bind def",
                                      "%%EndSetup"};
  for (const char* text : before) outLine(text, std::strlen(text));
  std::string creation = "%%CreationDate: " + dateText + " " + timeText;
  outLine(creation.data(), creation.size());
  for (const char* text : after) outLine(text, std::strlen(text));
}

void PostScriptWriter::pageOpening(const std::string& pageLine) {
  outLine("gs", 2);
  outLine(pageLine.data(), pageLine.size());
  outLine(fontLine.data(), fontLine.size());
}

void PostScriptWriter::beginPages() {
  y_ = firstBaseline;
  lineNo_ = 0;
  page_ = 1;
  pageOpening("%%Page: Report 1");
}

void PostScriptWriter::openLine() {
  if (lineNo_ > linesPerPage) {
    outLine("showpage", 8);
    outLine("gr", 2);
    y_ = firstBaseline;
    lineNo_ = 1;
    ++page_;
    pageOpening("%%Page: Report " + numberText(page_));
  }
  reserve(1);
  buffer_[used_++] = '(';
  opened_ = true;
}

void PostScriptWriter::outBlanks(std::size_t count) {
  static const std::string blanks(escapeChunk, ' ');
  while (count > 0) {
    std::size_t piece = count < blanks.size() ? count : blanks.size();
    out(blanks.substr(0, piece));
    count -= piece;
  }
}

// Trailing blanks are dropped and a leading DEL: the blanks of a piece are
// held until text follows them, and a line with no text left shows nothing
// but still takes its place on the page.
void PostScriptWriter::linePiece(const char* text, std::size_t length, bool ends) {
  if (!inLine_) {
    inLine_ = true;
    ++lineNo_;
  }
  if (!anyByte_ && length > 0) {
    anyByte_ = true;
    if (static_cast<unsigned char>(text[0]) == deleteChar) {
      ++text;
      --length;
    }
  }
  std::size_t kept = length;
  while (kept > 0 && text[kept - 1] == ' ') --kept;
  if (kept > 0) {
    if (!opened_) openLine();
    outBlanks(heldBlanks_);
    heldBlanks_ = 0;
    outEscaped(text, kept);
  }
  heldBlanks_ += length - kept;
  if (!ends) return;
  if (opened_) {
    reserve(5);
    std::memcpy(buffer_.data() + used_, ") 24 ", 5);
    used_ += 5;
    outNumber(y_);
    outLine(" ms", 3);
  }
  y_ -= lineStep;
  inLine_ = anyByte_ = opened_ = false;
  heldBlanks_ = 0;
}

void PostScriptWriter::endPages() {
  outLine("showpage", 8);
  outLine("gr", 2);
  std::string pages = "%%Pages: " + numberText(page_);
  outLine(pages.data(), pages.size());
  outLine("\x04", 1);
  flush();
}

void ReportLineSplitter::endLine(const char* data, std::size_t length) {
  anyLine_ = true;
  lineOpen_ = false;
  take_(context_, data, length, true);
}

void ReportLineSplitter::feed(const char* data, std::size_t length) {
  std::size_t i = 0;
  if (afterCr_) {  // the rest of a line end that the last block cut
    while (i < length && data[i] == '\r') ++i;
    if (i == length) return;
    if (data[i] == '\n') ++i;
    afterCr_ = false;
  }
  std::size_t start = i;
  while (i < length) {
    char ch = data[i];
    if (ch != '\r' && ch != '\n') {
      ++i;
      continue;
    }
    endLine(data + start, i - start);
    ++i;
    if (ch == '\r') {
      while (i < length && data[i] == '\r') ++i;
      if (i == length) {
        afterCr_ = true;
        return;
      }
      if (data[i] == '\n') ++i;
    }
    start = i;
  }
  if (start < length) {
    take_(context_, data + start, length - start, false);
    lineOpen_ = true;
  }
}

void ReportLineSplitter::finish() {
  if (lineOpen_ || !anyLine_) endLine(nullptr, 0);
  afterCr_ = false;
}

namespace {

struct PrinterJob {
  Printer& printer;
  int error = 0;
};

void emitToPrinter(void* context, const char* data, std::size_t length) {
  auto& job = *static_cast<PrinterJob*>(context);
  if (job.error == 0) job.error = job.printer.write(data, length);
}

void takeLine(void* context, const char* piece, std::size_t length, bool ends) {
  static_cast<PostScriptWriter*>(context)->linePiece(piece, length, ends);
}

}  // namespace

int convertReport(files::InputFile& input, PostScriptWriter::Emit emit, void* context,
                  const int& emitError, const std::string& dateText, const std::string& timeText) {
  PostScriptWriter writer(emit, context);
  writer.prolog(dateText, timeText);
  writer.beginPages();
  ReportLineSplitter splitter(takeLine, &writer);
  bool readFailed = emitError == 0 && !input.readEach([&](const char* data, std::size_t length) {
    splitter.feed(data, length);
    return emitError == 0;
  });
  if (emitError != 0) return emitError;
  // A file that could not be read to its end still gives a whole job.
  splitter.finish();
  writer.endPages();
  if (emitError != 0) return emitError;
  return readFailed ? printererror::ioError : 0;
}

int printReportPostScript(Printer& printer, Clock& clock, const std::string& directory) {
  files::InputFile input;
  int opened = input.open(directory, reportFileName);
  if (opened != 0) return opened;
  return printReportPostScript(printer, clock, input);
}

int printReportPostScript(App& app, files::InputFile& input) {
  return printReportPostScript(app.io.printer, app.io.clock, input);
}

int printReportPostScript(Printer& printer, Clock& clock, files::InputFile& input) {
  int result = printer.openJob();
  if (result != 0) return result;
  PrinterJob job{printer};
  int converted = convertReport(input, emitToPrinter, &job, job.error, clock.dateText(), clock.timeText());
  int closed = printer.closeJob();
  if (converted != 0) return converted;
  return closed;
}

int printReportPostScript(App& app) {
  return printReportPostScript(app.io.printer, app.io.clock, app.io.directory);
}

}  // namespace burolink
