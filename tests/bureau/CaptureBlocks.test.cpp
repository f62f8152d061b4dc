// The capture takes what the driver holds as a block, but keeps, shows and
// leaves waiting what a capture taking one byte a pass would: a driver that
// hands out blocks of every size is checked against one byte at a time.
#include <gtest/gtest.h>

#include <string>

#include "bureau/CallSteps.h"
#include "bureau/ReportOutputs.h"
#include "config/ConfigFile.h"
#include "config/ConfigRecord.h"
#include "journal/CallTrace.h"
#include "support/TestPlatform.h"

namespace burolink {

namespace {

using std::string;
using namespace std::string_literals;

// Received bytes from a string, handed out in blocks of a fixed size; the
// carrier goes once every byte before `carrierUntil` has been read.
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
  int readChar() override { return at_ < line_.size() ? static_cast<unsigned char>(line_[at_++]) : 0; }
  int readBlock(unsigned char* into, int most) override {
    if (!dataWaiting()) return 0;
    int taken = 0;
    while (taken < most && taken < blockSize_ && at_ < line_.size())
      into[taken++] = static_cast<unsigned char>(line_[at_++]);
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
  int carrierLost() override { return at_ >= carrierUntil_ ? 1 : 0; }
  void setDtr(int) override {}
  bool isOpen() const override { return true; }
  int lastError() const override { return 0; }

 private:
  string line_;
  int blockSize_;
  std::size_t carrierUntil_;
  std::size_t at_ = 0;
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
  t.app.vars.captureToFile = 1;
  ConfigRecord config{};
  setDefaultConfig(config);
  config.postScriptPrinter = NO;
  {
    ReportOutputs out(t.app);
    out.open(config, Bureau::transUnion);  // BEL is dropped from the file
    captureReport(t.app, config, out, "END OF REPORT", 360, "GOT REPORT", t.clock.secondsSinceMidnight());
  }
  EXPECT_TRUE(serial.putBackMatched) << blockSize;
  Outcome o;
  o.file = t.dir.has(reportFileName) ? t.dir.read(reportFileName) : string();
  o.unread = serial.unread();
  o.bytes = t.app.vars.callTrace.bytes;
  const CallTrace& trace = t.app.vars.callTrace;
  o.shown = trace.deciding + (trace.reportEnded ? " ended" : "") + (trace.incomplete ? " incomplete" : "") +
            " [" + t.text(13, 11, 44) + "]";
  return o;
}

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
      {"the carrier goes: what waits is kept", body + "TAIL NO CARRIER AFTER", body.size() + 3, ""},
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

}  // namespace

}  // namespace burolink
