#include "print/PostScript.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "system/ByteScan.h"
#include "system/Files.h"
#include "print/ReportFiles.h"
#include "text/TextHelpers.h"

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

// How many bytes from the start pass into a string as they are: every byte
// but the control bytes, DEL, the parentheses and the backslash. Tested
// sixteen bytes a step where the processor can, the rest one by one.
std::size_t plainRun(const unsigned char* bytes, std::size_t length) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i lastControl = _mm_set1_epi8(31);
  const __m128i open = _mm_set1_epi8('(');
  const __m128i close = _mm_set1_epi8(')');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i del = _mm_set1_epi8(static_cast<char>(deleteChar));
  auto escapedAmong = [&](const unsigned char* at) {
    __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(sixteen, lastControl), sixteen);  // at most 31
    __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(sixteen, open), _mm_cmpeq_epi8(sixteen, close)),
                                 _mm_or_si128(_mm_cmpeq_epi8(sixteen, backslash), _mm_cmpeq_epi8(sixteen, del)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, marks)));
  };
  for (; i + 16 <= length; i += 16) {
    if (unsigned mask = escapedAmong(bytes + i)) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  if (i < length && length >= 16) {
    // The last sixteen bytes, overlapping those already found plain.
    const std::size_t last = length - 16;
    unsigned mask = escapedAmong(bytes + last) >> (i - last);
    return mask ? i + static_cast<std::size_t>(__builtin_ctz(mask)) : length;
  }
#endif
  while (i < length && escapes.kind[bytes[i]] == plain) ++i;
  return i;
}

const std::string fontLine = "/Courier findfont  10  scalefont setfont";

}  // namespace

PostScriptWriter::PostScriptWriter(Emit emit, void* context)
    : emit_(emit), context_(context), buffer_(outputBlock, '\0') {}

void PostScriptWriter::flush() {
  if (used_ > 0) emit_(context_, buffer_.data(), used_);
  used_ = 0;
}

// Callers write straight into buffer_ afterwards, so each must reserve its longest possible output
// first. Pointers into buffer_ must be taken after this call, because it may empty or resize the
// buffer.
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

// Writes the number with a blank on each side, 724 as " 724 ". The digits are found last first (4,
// 2, 7) and copied out in reverse.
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
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  while (length > 0) {
    std::size_t piece = length < escapeChunk ? length : escapeChunk;
    reserve(piece * 4);
    char* at = buffer_.data() + used_;
    for (std::size_t i = 0; i < piece;) {
      std::size_t run = plainRun(bytes + i, piece - i);
      std::memcpy(at, bytes + i, run);
      at += run;
      i += run;
      if (i == piece) break;
      unsigned char byte = bytes[i++];
      *at++ = '\\';
      if (escapes.kind[byte] == backslashed) {
        *at++ = static_cast<char>(byte);
      } else {
        *at++ = static_cast<char>('0' + (byte >> 6));
        *at++ = static_cast<char>('0' + ((byte >> 3) & 7));
        *at++ = static_cast<char>('0' + (byte & 7));
      }
    }
    used_ = static_cast<std::size_t>(at - buffer_.data());
    bytes += piece;
    length -= piece;
  }
}

namespace {

// ") 24  y  ms" and CR LF for each baseline of a page, made once: every line
// of the job ends with one of them.
struct LineEnds {
  static constexpr int count = linesPerPage + 1;
  std::string text[count];
  LineEnds() {
    for (int slot = 0; slot < count; ++slot)
      text[slot] = ") 24  " + std::to_string(firstBaseline - slot * lineStep) + "  ms\r\n";
  }
};

}  // namespace

void PostScriptWriter::outLineEnd() {
  static const LineEnds ends;
  const int slot = (firstBaseline - y_) / lineStep;
  if (slot >= 0 && slot < LineEnds::count && firstBaseline - slot * lineStep == y_) {
    out(ends.text[slot]);
    return;
  }
  reserve(5);
  std::memcpy(buffer_.data() + used_, ") 24 ", 5);
  used_ += 5;
  outNumber(y_);
  outLine(" ms", 3);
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
  // This gs is matched by the gr written after showpage in openLine or endPages. That restore also
  // drops the font, so each page sets it again.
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
  while (count > 0) {
    std::size_t piece = count < escapeChunk ? count : escapeChunk;
    reserve(piece);
    std::memset(buffer_.data() + used_, ' ', piece);
    used_ += piece;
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
  if (opened_) outLineEnd();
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
  const auto* end = reinterpret_cast<const unsigned char*>(data) + length;
  const auto* at = reinterpret_cast<const unsigned char*>(data);
  if (afterCr_) {  // the rest of a line end that the last block cut
    while (at < end && *at == '\r') ++at;
    if (at == end) return;
    if (*at == '\n') ++at;
    afterCr_ = false;
  }
  for (const unsigned char* stop = findEither(at, end, '\r', '\n'); stop < end;
       stop = findEither(at, end, '\r', '\n')) {
    endLine(reinterpret_cast<const char*>(at), static_cast<std::size_t>(stop - at));
    at = stop + 1;
    if (*stop == '\r') {
      while (at < end && *at == '\r') ++at;
      if (at == end) {
        afterCr_ = true;
        return;
      }
      if (*at == '\n') ++at;
    }
  }
  if (at < end) {
    take_(context_, reinterpret_cast<const char*>(at), static_cast<std::size_t>(end - at), false);
    lineOpen_ = true;
  }
}

void ReportLineSplitter::finish() {
  // An open line gets an empty last piece just to mark its end. The null pointer is allowed
  // because linePiece reads no byte when the length is 0.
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
  // The first error is kept and later output is dropped, so nothing more is written to the printer
  // after a failure.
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
  // Tested ahead of readFailed, since the reading may have ended only because the callback asked
  // it to stop. No trailer is written in this case.
  if (emitError != 0) return emitError;
  // A file that could not be read to its end still gives a whole job.
  splitter.finish();
  writer.endPages();
  // endPages flushes the buffer, so a short report may meet its first write error only here.
  if (emitError != 0) return emitError;
  return readFailed ? printererror::ioError : 0;
}

int printReportPostScript(Printer& printer, Clock& clock, const std::string& directory) {
  files::InputFile input;
  int opened = input.open(directory, reportFileName);
  if (opened != 0) return opened;
  return printReportPostScript(printer, clock, input);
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

}  // namespace burolink
