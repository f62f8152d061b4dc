// The capture takes what the driver holds as a block, but keeps, shows and
// leaves waiting what a capture taking one byte a pass would: a driver that
// hands out blocks of every size is checked against one byte at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "config/ConfigView.h"
#include "bureau/CallSteps.h"
#include "bureau/ReportOutputs.h"
#include "config/ConfigFile.h"
#include "config/ConfigRecord.h"
#include "call/CallTrace.h"
#include "journal/TraceListener.h"
#include "support/ProgressLine.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

using std::string;
using namespace std::string_literals;

// Received bytes from a string, handed out in blocks of a fixed size; the
// carrier goes once every byte before `carrierUntil` has reached the driver,
// that is, has been handed out once (given back or not).
class BlockSerial : public SerialDriver {
 public:
  BlockSerial(string line, int blockSize, std::size_t carrierUntil)
      : line_(std::move(line)), blockSize_(blockSize), carrierUntil_(carrierUntil) {}
  string unread() const { return line_.substr(at_); }
  bool putBackMatched = true;  // every byte given back was the one handed out there

  int openPort(int, const LineFormat&) override { return 0; }
  void closePort() override {}
  void flushInput() override {}
  int dataWaiting() override { return carrierLost() && watched_ ? 0 : at_ < line_.size(); }
  int readChar() override {
    if (at_ >= line_.size()) return 0;
    delivered_ = std::max(delivered_, at_ + 1);
    return static_cast<unsigned char>(line_[at_++]);
  }
  int readBlock(unsigned char* into, int most) override {
    if (!dataWaiting()) return 0;
    int taken = 0;
    while (taken < most && taken < blockSize_ && at_ < line_.size())
      into[taken++] = static_cast<unsigned char>(line_[at_++]);
    delivered_ = std::max(delivered_, at_);
    return taken;
  }
  void putBack(const unsigned char* bytes, int count) override {
    at_ -= static_cast<std::size_t>(count);
    if (line_.compare(at_, static_cast<std::size_t>(count), reinterpret_cast<const char*>(bytes),
                      static_cast<std::size_t>(count)) != 0)
      putBackMatched = false;
  }
  int sendText(const string&) override { return 0; }
  void setCarrierWatch(CarrierWatch watch) override { watched_ = watch == CarrierWatch::watched; }
  int carrierLost() override { return delivered_ >= carrierUntil_ ? 1 : 0; }
  void setDtr(bool) override {}
  bool isOpen() const override { return true; }
  int lastError() const override { return 0; }

 private:
  string line_;
  int blockSize_;
  std::size_t carrierUntil_;
  std::size_t at_ = 0;
  std::size_t delivered_ = 0;
  bool watched_ = true;
};

struct Outcome {
  string file;
  string unread;
  long bytes = 0;
  string shown;  // how the capture ended, as the records and the screen have it
  bool operator==(const Outcome& o) const {
    return file == o.file && unread == o.unread && bytes == o.bytes && shown == o.shown;
  }
};

Outcome capture(const string& line, int blockSize, std::size_t carrierUntil) {
  BlockSerial serial(line, blockSize, carrierUntil);
  TestPlatform t(&serial);
  t.app.vars.captureToFile = true;
  ConfigRecord config{};
  setDefaultConfig(config);
  config.postScriptPrinter = fileFlag(false);
  {
    ReportOutputs out(t.call());
    out.open(viewOf(config), Bureau::transUnion);  // BEL is dropped from the file
    captureReport(t.call(), viewOf(config), out, "END OF REPORT", 360, "GOT REPORT", t.clock.secondsSinceMidnight());
  }
  EXPECT_TRUE(serial.putBackMatched) << blockSize;
  Outcome o;
  o.file = t.dir.has(reportFileName) ? t.dir.read(reportFileName) : string();
  o.unread = serial.unread();
  o.bytes = t.call().trace->bytes;
  const CallTrace& trace = *t.call().trace;
  o.shown = trace.deciding + (trace.reportEnded ? " ended" : "") + (trace.incomplete ? " incomplete" : "") +
            " [" + t.text(13, 11, 44) + "]";
  return o;
}

// As much as the capture asks the driver for in one pass.
constexpr int blockBytesOfTheDriver = 2048;

string repeated(const string& text, int times) {
  string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

TEST(CaptureBlocks, EveryBlockSizeKeepsShowsAndLeavesWhatOneByteAPassDoes) {
  const string body = repeated("LINE\r\n\f\0END OF REPOR\a\r\n"s, 300);  // near misses of the marker
  const std::size_t never = string::npos;
  struct Case {
    const char* name;
    string line;
    std::size_t carrierUntil;
    string unread;  // left waiting in the driver
  };
  const Case cases[] = {
      {"the marker, then more", body + "END OF REPORT\r\nTRAILER", never,
       "\r\nTRAILER"},
      {"the marker as the last bytes", body + "END\0 OF\f REPORT"s, never, ""},
      {"NO CARRIER in the report", body + "NO CARRIER\r\nEND OF REPORT", never, "\r\nEND OF REPORT"},
      {"the marker, NO CARRIER right after", body + "END OF REPORTNO CARRIER", never, "NO CARRIER"},
      {"NO CARRIER across a form feed", body + "NO\f CARRIER\0END OF REPORT"s, never, "\0END OF REPORT"s},
      {"the carrier goes: what waits is kept", body + "TAIL AND MORE", body.size() + 3, ""},
      {"the carrier goes: what waits is kept up to NO CARRIER", body + "TAIL NO CARRIER AFTER",
       body.size() + 3, " AFTER"},
      {"the carrier goes: what waits is kept up to the marker", body + "TAIL END OF REPORT AFTER",
       body.size() + 3, " AFTER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome oneByte = capture(c.line, 1, c.carrierUntil);
    string expectedKept;
    for (char ch : c.line.substr(0, c.line.size() - c.unread.size()))
      if (ch != '\f' && ch != '\0' && ch != '\a') expectedKept += ch;
    EXPECT_EQ(oneByte.file, expectedKept);
    EXPECT_EQ(oneByte.unread, c.unread);
    EXPECT_EQ(oneByte.bytes, static_cast<long>(c.line.size() - c.unread.size()));
    for (int size : {2, 3, 7, 13, 64, 1000, 2048}) {
      Outcome block = capture(c.line, size, c.carrierUntil);
      EXPECT_TRUE(block == oneByte) << "blocks of " << size << "\nunread " << block.unread << "\nshown "
                                    << block.shown << "\none byte a pass: " << oneByte.shown;
    }
  }
}

// Two endings in one block, as when a bureau sends its marker and a trailer
// and the line goes at once. The first ending in the line's order wins; an
// ESC read in the pass comes before all that the pass's bytes say. The
// screen, the printout and its mark, "Credit.rpt", the PostScript job and
// what the journal is written from tell that one ending.
TEST(CaptureBlocks, TwoEndingsInOneBlockTellOneStory) {
  const string report = "REPORT LINE\r\n";
  const string marker = "END OF REPORT";
  const string trailer = "\r\nTRAILER AFTER THE MARKER\r\n";
  const string noCarrier = "\r\nNO CARRIER\r\n";
  struct Case {
    const char* name;
    string line;
    bool carrierGoes;  // with the block: the far end closed at once
    bool escape;       // waiting as the block arrives
    string ending;     // the one ending told
    string kept;       // what of the line reaches the outputs
  };
  const Case cases[] = {
      {"marker + carrier loss", report + marker + trailer, true, false, "GOT REPORT", report + marker},
      {"marker + NO CARRIER", report + marker + noCarrier, false, false, "GOT REPORT", report + marker},
      {"marker + NO CARRIER + carrier loss", report + marker + noCarrier, true, false, "GOT REPORT",
       report + marker},
      {"NO CARRIER + marker", report + noCarrier + marker, false, false, "LOST CARRIER",
       report + "\r\nNO CARRIER"},
      {"marker + ESC", report + marker + trailer, false, true, "USER ABORTED", report + marker},
      {"ESC + carrier loss", report + trailer, true, true, "USER ABORTED", report + trailer},
  };
  const std::vector<string> endings = {"GOT REPORT", "LOST CARRIER", "USER ABORTED", "TIMEOUT"};
  for (const Case& c : cases) {
    for (bool postScript : {false, true}) {
      SCOPED_TRACE(string(c.name) + (postScript ? ", PostScript" : ", straight to the printer"));
      const bool complete = c.ending == "GOT REPORT";
      BlockSerial serial(c.line, blockBytesOfTheDriver, c.carrierGoes ? 1 : string::npos);
      TestPlatform t(&serial);
      ConfigRecord config{};
      setDefaultConfig(config);
      config.postScriptPrinter = fileFlag(postScript);
      std::vector<ProgressStep> shown;
      t.idle.onTick.push_back([&](double now) { noteProgress(shown, t.screen(), now); });
      if (c.escape) t.keys.pressNow(Key{27, 0});
      CallTrace trace;
      trace.active = true;
      // The journal listens to the call as it does in a journaled one.
      CallContext& call = t.call();
      TraceListener journal(t.clock, trace, *call.progress);
      call.progress = &journal;
      call.trace = &trace;
      {
        ReportOutputs out(call);
        out.open(viewOf(config), Bureau::equifax);
        captureReport(call, viewOf(config), out, marker, 360, "GOT REPORT", t.clock.secondsSinceMidnight());
      }
      EXPECT_EQ(serial.unread(), c.line.substr(c.kept.size())) << "nothing after the ending is read";
      EXPECT_EQ(trace.deciding, c.ending);
      EXPECT_EQ(trace.incomplete, !complete);
      EXPECT_EQ(trace.reportEnded, complete);
      std::vector<string> told;
      for (const ProgressStep& step : shown)
        if (std::find(endings.begin(), endings.end(), step.text) != endings.end()) told.push_back(step.text);
      // "PRINTING REPORT" replaces the end message at once; the trace saw it.
      std::vector<string> expectedTold{c.ending};
      if (postScript && complete) expectedTold.clear();
      EXPECT_EQ(told, expectedTold) << "the screen tells one ending";
      if (postScript) {
        EXPECT_EQ(t.dir.read(reportFileName), c.kept);
        EXPECT_EQ(t.printer.jobs.size(), complete ? 1u : 0u);
        if (complete) {
          EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                                  [](const ProgressStep& s) { return s.text == "PRINTING REPORT"; }));
        }
      } else {
        EXPECT_EQ(t.printer.output,
                  c.kept + (complete ? "\f" : "\r\n*** REPORT INCOMPLETE: " + c.ending + " ***\r\n\f"));
        EXPECT_FALSE(t.dir.has(reportFileName));
      }
    }
  }
}

}  // namespace

}  // namespace burolink
