#pragma once
// The captured report as a PostScript job: 10-point Courier, 60 lines a page.
#include <cstddef>
#include <string>

struct App;

// Prints "Credit.rpt" to the printer. 0, or the printer's error number.
int printReportPostScript(App& app);

// The same job as a streaming writer, so it can be tested and measured
// without a printer. `emit` receives the output in pieces.
class PostScriptWriter {
 public:
  using Emit = void (*)(void* context, const char* data, std::size_t length);
  PostScriptWriter(Emit emit, void* context) : emit_(emit), context_(context) {}

  void prolog(const std::string& dateText, const std::string& timeText);  // mm-dd-yyyy, hh:mm:ss
  void beginPages();
  void line(const std::string& text);  // one input line without its line end
  void endPages();

 private:
  void out(const std::string& text);
  Emit emit_;
  void* context_;
  int lineNo_ = 0;
  int page_ = 1;
  int y_ = 724;
};
