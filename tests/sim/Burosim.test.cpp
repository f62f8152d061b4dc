// burosim on a real pseudo-terminal, and its command line.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "BurosimOptions.h"
#include "support/SimHarness.h"

namespace burolink {

namespace {

// One open of the link, raw, as a program's serial driver would hold it.
class Line {
 public:
  explicit Line(const std::string& path) {
    // O_NOCTTY keeps the device from becoming the test's controlling terminal. O_NONBLOCK makes a
    // read without data return EAGAIN, so readUntil can watch its time limit.
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // A failed open leaves fd_ at -1, which isOpen reports as false.
    if (fd_ < 0) return;
    termios t{};
    tcgetattr(fd_, &t);
    // Raw mode switches off the terminal's own echo, line buffering and CR/LF changes, so the
    // bytes compared are the ones the far end sent.
    cfmakeraw(&t);
    tcsetattr(fd_, TCSANOW, &t);
  }
  ~Line() { shut(); }
  bool isOpen() const { return fd_ >= 0; }
  void shut() {
    if (fd_ >= 0) close(fd_);
    // With -1 in place a second call does nothing, so the destructor may follow an explicit
    // shut().
    fd_ = -1;
  }
  void send(const std::string& text) {
    if (write(fd_, text.data(), text.size()) < 0) hungUp_ = true;
  }
  // Reads until the text has come, the far end hung up or the time is up.
  std::string readUntil(const std::string& text, double seconds) {
    using namespace std::chrono;
    auto end = steady_clock::now() + duration<double>(seconds);
    // The search covers everything received since the open, not just new bytes, so a text that
    // came during an earlier call is found at once.
    while (got_.find(text) == std::string::npos && steady_clock::now() < end && !hungUp_) {
      pollfd p{fd_, POLLIN, 0};
      // Waits at most 50 ms at a time, so the time limit and the hang-up flag are looked at again
      // even on a silent line.
      poll(&p, 1, 50);
      char chunk[512];
      ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n > 0) {
        got_.append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        hungUp_ = true;
      }
    }
    return got_;
  }
  bool hungUp() const { return hungUp_; }

 private:
  int fd_ = -1;
  // Grows over the life of the object and is not emptied between calls.
  std::string got_;
  bool hungUp_ = false;
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

#ifdef BUROSIM_BINARY

// This test and the three after it start the real program, so they are built only when
// BUROSIM_BINARY names it.
TEST(Burosim, ServesTheModemOnTheLinkAndSurvivesTheProgramClosingIt) {
  TempDir dir;
  BurosimProcess sim;
  ASSERT_TRUE(sim.start(BUROSIM_BINARY, {"--link", dir.file("modem"), "--log", dir.file("sent")}))
      << sim.error();
  EXPECT_EQ(sim.device().rfind("/dev/pts/", 0), 0u) << sim.device();
  {
    // The inner block closes the device through the destructor, so the next block is a true second
    // open.
    Line line(dir.file("modem"));
    ASSERT_TRUE(line.isOpen());
    line.send("at\r\n");
    // The echo at CR comes first, then the result with a CR LF on both sides of OK.
    EXPECT_TRUE(contains(line.readUntil("OK\r\n", 5), "at\r\r\nOK\r\n"));
  }
  {
    Line again(dir.file("modem"));  // a closed device opens again
    ASSERT_TRUE(again.isOpen());
    again.send("ATZ\r");
    EXPECT_TRUE(contains(again.readUntil("OK\r\n", 5), "OK"));
  }
  EXPECT_EQ(sim.stop(), 0);
  // An orderly stop takes the link away again.
  EXPECT_FALSE(dir.has("modem"));
  // The log joins the bytes of both opens, in the order sent and without the modem's answers.
  EXPECT_EQ(dir.read("sent"), "at\r\nATZ\r");
}

TEST(Burosim, OnceEndsAfterTheCallWhenTheProgramClosesTheDevice) {
  TempDir dir;
  BurosimProcess sim;
  ASSERT_TRUE(sim.start(BUROSIM_BINARY, {"--link", dir.file("modem"), "--once", "--quick"}))
      << sim.error();
  Line line(dir.file("modem"));
  ASSERT_TRUE(line.isOpen());
  // Both command lines go out in one write; ATE0 turns the echo off before the dial line is read.
  line.send("ATE0\r\nATDT1-800-555-0103\r\n");
  ASSERT_TRUE(contains(line.readUntil("CONNECT 2400\r\n", 10), "CONNECT 2400"));
  // The service waits for this empty line before it asks for a name.
  line.send("\r\n");
  EXPECT_TRUE(contains(line.readUntil("Name:", 10), "Name:"));
  line.shut();  // the DTR drop
  // No stop() here: the program has to end by itself once the call is over.
  EXPECT_EQ(sim.waitForExit(10), 0);
  EXPECT_FALSE(dir.has("modem"));
}

TEST(Burosim, AFarEndCarrierDropHangsUpTheDeviceAndAFreshOneTakesTheLink) {
  TempDir dir;
  BurosimProcess sim;
  ASSERT_TRUE(sim.start(BUROSIM_BINARY,
                        {"--link", dir.file("modem"), "--quick", "--drop-after-seconds", "0.5"}))
      << sim.error();
  // Kept to compare with the device that follows the hang-up.
  std::string first = sim.device();
  Line line(dir.file("modem"));
  ASSERT_TRUE(line.isOpen());
  line.send("ATE0\r\nATDT18005550102\r\n");
  ASSERT_TRUE(contains(line.readUntil("CONNECT 2400\r\n", 10), "CONNECT 2400"));
  // This text is not expected, so the read goes on until the carrier drops or ten seconds pass;
  // hungUp() then tells which of the two it was.
  line.readUntil("never", 10);
  EXPECT_TRUE(line.hungUp());
  ASSERT_TRUE(sim.nextDevice(5)) << sim.error();
  // The old device is still held open by line, so the new one must have a name of its own.
  EXPECT_NE(sim.device(), first);
  // The path stays the same: the link now leads to the new device.
  Line fresh(dir.file("modem"));
  ASSERT_TRUE(fresh.isOpen());
  fresh.send("AT\r");
  EXPECT_TRUE(contains(fresh.readUntil("OK", 5), "OK"));
  EXPECT_EQ(sim.stop(), 0);
}

TEST(Burosim, RefusesToReplaceAFileThatIsNoLink) {
  TempDir dir;
  dir.write("modem", "keep");
  BurosimProcess sim;
  // Start has to fail here, and the checks below want exit code 1 and the user's file untouched.
  EXPECT_FALSE(sim.start(BUROSIM_BINARY, {"--link", dir.file("modem")}, 5));
  EXPECT_EQ(sim.waitForExit(5), 1);
  EXPECT_EQ(dir.read("modem"), "keep");
}

#endif

TEST(BurosimOptions, CommandLineSetsTheWorld) {
  struct Case {
    std::vector<std::string> args;
    int result;
    // A plain function pointer, which the lambdas fit because they capture nothing. Refused
    // command lines have nullptr, as there is no world to look at.
    bool (*check)(const BurosimOptions&, const SimWorld&);
  };
  // 0 stands for an accepted command line and 2 for a refused one. A value may follow its option
  // as the next word or after an equals sign, as in --log=/tmp/l.
  const Case cases[] = {
      {{"--link", "/tmp/x", "--once", "--log=/tmp/l"}, 0,
       [](const BurosimOptions& o, const SimWorld&) {
         return o.link == "/tmp/x" && o.once && o.logFile == "/tmp/l";
       }},
      {{"--link", "m", "--busy", "3", "--no-dialtone", "1", "--no-answer", "2"}, 0,
       [](const BurosimOptions&, const SimWorld& w) {
         return w.modem.busyTries == 3 && w.modem.noDialToneTries == 1 && w.modem.noAnswerTries == 2;
       }},
      {{"--link", "m", "--report-lines", "10", "--pace", "0", "--ignore-xoff"}, 0,
       [](const BurosimOptions&, const SimWorld& w) {
         // Ten report lines of 80 bytes make 800. The options without a bureau name reach several
         // bureaus, so more than one entry is looked at.
         return w.lineBytesPerSecond == 0 && w.bureaus[2].report.size() == 800 &&
                w.bureaus[0].ignoreXoff && w.bureaus[1].ignoreXoff;
       }},
      {{"--link", "m", "--report-bytes", "1000", "--drop-after", "500"}, 0,
       [](const BurosimOptions&, const SimWorld& w) {
         return w.bureaus[1].report.size() == 1000 && w.bureaus[1].dropAfterBytes == 500;
       }},
      {{"--link", "m", "--no-prompt", "trw:3", "--no-prompt", "tu"}, 0,
       [](const BurosimOptions&, const SimWorld& w) {
         // The number after the colon is the step whose answer is withheld. Without one, as in
         // "tu", it is step 1, and a bureau that is not named stays at 0.
         return w.bureau(Bureau::trw).withholdStep == 3 &&
                w.bureau(Bureau::transUnion).withholdStep == 1 &&
                w.bureau(Bureau::equifax).withholdStep == 0;
       }},
      {{"--link", "m", "--equifax-code", "A", "--tu-code", "B,C", "--trw-code", "D", "--trw-host",
        "H", "--trw-uic", "U", "--trw-preamble", ""},
       0,
       [](const BurosimOptions&, const SimWorld& w) {
         // A comma in a code is part of the code, and an empty preamble is a proper value, not a
         // missing one.
         return w.bureau(Bureau::equifax).code == "A" &&
                w.bureau(Bureau::transUnion).code == "B,C" &&
                w.bureau(Bureau::trw).code == "D" && w.bureau(Bureau::trw).hostName == "H" &&
                w.bureau(Bureau::trw).uicCode == "U" && w.bureau(Bureau::trw).preamble.empty();
       }},
      {{"--help"}, 0, [](const BurosimOptions& o, const SimWorld&) { return o.help; }},
      {{"--version"}, 0, [](const BurosimOptions& o, const SimWorld&) { return o.version && !o.help; }},
      {{"--version=1"}, 2, nullptr},
      {{}, 2, nullptr},                                   // no link
      {{"--link"}, 2, nullptr},                           // no value
      {{"--link", "m", "--busy", "many"}, 2, nullptr},    // not a number
      {{"--link", "m", "--no-prompt", "acme"}, 2, nullptr},
      {{"--link", "m", "--frobnicate"}, 2, nullptr},
  };
  for (const Case& c : cases) {
    BurosimOptions options;
    SimWorld world;
    std::string error;
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(parseBurosimOptions(c.args, options, world, error), c.result) << shown;
    // A refusal must also say why.
    if (c.result != 0) {
      EXPECT_FALSE(error.empty()) << shown;
    }
    if (c.check) {
      EXPECT_TRUE(c.check(options, world)) << shown;
    }
  }
}

}  // namespace

}  // namespace burolink
