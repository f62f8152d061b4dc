#pragma once
// The captured report as a PostScript job: 10-point Courier, 60 lines a page.
//
// Lines of "Credit.rpt" end at CR LF, at a lone LF and at a lone CR; a run of
// CRs, with or without an LF after it, is one line end (hosts that send
// CR CR LF do not get double spacing). A lone CR is a new line rather than an
// overprint: on the page both texts stay readable.
#include <cstddef>
#include <string>

#include "system/Files.h"
#include "platform/Platform.h"

namespace burolink {

// Prints "Credit.rpt" to the printer. 0, or the printer's error number
// (or the file's errno value when "Credit.rpt" cannot be read).
int printReportPostScript(Printer& printer, Clock& clock, const std::string& directory);
// The same for a report already open, read from its start: a capture prints
// the very file it wrote, whatever a colleague's call has published since.
int printReportPostScript(Printer& printer, Clock& clock, files::InputFile& input);

// The same job as a streaming writer, so it can be tested and measured
// without a printer. `emit` receives the output in pieces of up to 64 KB.
class PostScriptWriter {
 public:
  using Emit = void (*)(void* context, const char* data, std::size_t length);
  PostScriptWriter(Emit emit, void* context);

  void prolog(const std::string& dateText, const std::string& timeText);  // mm-dd-yyyy, hh:mm:ss
  void beginPages();
  void line(const std::string& text) { line(text.data(), text.size()); }  // without its line end
  void line(const char* text, std::size_t length) { linePiece(text, length, true); }
  // A line in pieces, the last one with `ends`: the job is the same as for
  // the whole line, and a line of any length costs no more memory.
  void linePiece(const char* text, std::size_t length, bool ends);
  void endPages();  // the trailer; everything written has been emitted
  void flush();

 private:
  void out(const std::string& text);
  void outLine(const char* text, std::size_t length);
  void outNumber(int value);
  void outLineEnd();
  void outEscaped(const char* text, std::size_t length);
  void reserve(std::size_t length);
  void pageOpening(const std::string& pageLine);
  void openLine();
  void outBlanks(std::size_t count);

  Emit emit_;
  void* context_;
  int lineNo_ = 0;
  int page_ = 1;
  int y_ = 724;
  // The line being written: begun, its "(" out, blanks held back that are
  // only written if more text follows them.
  bool inLine_ = false;
  bool anyByte_ = false;
  bool opened_ = false;
  std::size_t heldBlanks_ = 0;
  std::string buffer_;
  std::size_t used_ = 0;
};

// Splits a byte stream into lines as described above, holding none of it.
// `take` gets each line without its line end, in pieces where the line
// crosses the blocks fed; `ends` marks the last piece of a line.
class ReportLineSplitter {
 public:
  using Take = void (*)(void* context, const char* piece, std::size_t length, bool ends);
  ReportLineSplitter(Take take, void* context) : take_(take), context_(context) {}
  void feed(const char* data, std::size_t length);
  // The end of the input: the last line when it had no line end, or one
  // empty line when the input was empty.
  void finish();

 private:
  void endLine(const char* data, std::size_t length);
  Take take_;
  void* context_;
  bool lineOpen_ = false;  // a piece of the current line was given
  bool afterCr_ = false;
  bool anyLine_ = false;
};

// The whole job for a report file, handed to `emit` in pieces; `emitError`
// is watched so that a receiver that failed stops the conversion. 0, the
// receiver's error, or the I/O error number when the file could not be read
// to its end (the job is still whole then).
int convertReport(files::InputFile& input, PostScriptWriter::Emit emit, void* context,
                  const int& emitError, const std::string& dateText, const std::string& timeText);

}  // namespace burolink
