// The real program with its modem played by the test itself over raw TCP
// (tcp://127.0.0.1:PORT): the simulated modem and bureau answer on a loopback
// socket, and the moment the report's end marker and a trailer are sent the
// connection is closed. The report ends complete, and nothing of the trailer
// is kept anywhere.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Sim.h"
#include "journal/CallJournal.h"
#include "reliability/RealProgram.h"

namespace burolink {

namespace {

using namespace realprogram;
using std::string;

const string trailer = "\r\nTRAILER SENT AFTER THE MARKER\r\n";

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One connection on a loopback port, answered by the simulated modem. When
// what the modem sends holds the end of the report, it goes out in one send
// and the connection is closed at once, as a serial server whose modem lost
// its line a moment after the bureau's last bytes would.
class ModemPeer {
 public:
  ModemPeer() {
    world_.lineBytesPerSecond = 0;
    world_.modem.connectDelay = 0.3;
    BureauSetup& equifax = world_.bureau(Bureau::equifax);
    equifax.promptDelay = 0.1;
    equifax.reportDelay = 0.2;
    equifax.trailer = trailer;
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 1) != 0) return;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~ModemPeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
  }
  ModemPeer(const ModemPeer&) = delete;
  ModemPeer& operator=(const ModemPeer&) = delete;

  string url() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
  bool listening() const { return port_ != 0; }
  bool closedAfterTheMarker() const { return closed_; }

 private:
  void serve() {
    int peer = -1;
    while (!stop_ && peer < 0) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 50) == 1) peer = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (peer < 0) return;
    Sim sim(world_);
    const string end = endMarker(Bureau::equifax) + trailer;
    string sent;
    while (!stop_) {
      pollfd p{peer, POLLIN, 0};
      poll(&p, 1, 10);
      double now = steadySeconds();
      if (p.revents & (POLLIN | POLLHUP)) {
        char buffer[4096];
        ssize_t n = recv(peer, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0) break;
        if (n > 0) sim.receive(now, string(buffer, static_cast<std::size_t>(n)));
      }
      sim.advance(now);
      string out;
      sim.take(now, out, 1 << 20);
      sent += out;
      if (!sendAll(peer, out)) break;
      if (sent.find(end) != string::npos) {
        closed_ = true;
        break;
      }
    }
    close(peer);
  }
  static bool sendAll(int fd, const string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  SimWorld world_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> closed_{false};
};

struct RouteCase {
  const char* name;
  bool postScript;
};

class MarkerThenClose : public ::testing::TestWithParam<RouteCase> {};

TEST_P(MarkerThenClose, EndsTheReportCompleteWithNothingAfterTheMarker) {
  if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
  const bool postScript = GetParam().postScript;
  TempDir dir;
  writeDemoConfig(dir, [&](ConfigRecord& config) { config.postScriptPrinter = fileFlag(postScript); });
  ModemPeer peer;
  ASSERT_TRUE(peer.listening());
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start(shellQuote(BUROLINK_BINARY), programOptions(dir, peer.url(), dir.file("printer.out"))))
      << tmux.lastError();
  string why = startEquifaxCall(tmux);
  ASSERT_TRUE(why.empty()) << why;
  ProgressWatch progress(tmux);
  ASSERT_TRUE(progress.untilTheCallEnds(90)) << progress.seen << tmux.capture();
  EXPECT_TRUE(peer.closedAfterTheMarker());

  // "PRINTING REPORT" follows "GOT REPORT" at once; the journal tells both routes.
  EXPECT_TRUE(progress.showed(postScript ? "PRINTING REPORT" : "GOT REPORT")) << progress.seen;
  EXPECT_FALSE(progress.showed("LOST CARRIER")) << progress.seen;
  EXPECT_FALSE(progress.showed("USER ABORTED")) << progress.seen;
  const string printed = readWhole(dir.file("printer.out"));
  EXPECT_EQ(printed.find("TRAILER"), string::npos) << "the printout holds nothing after the marker";
  EXPECT_EQ(printed.find("REPORT INCOMPLETE"), string::npos);
  if (postScript) {
    const string kept = readWhole(dir.file("Credit.rpt"));
    const string marker = endMarker(Bureau::equifax);
    ASSERT_GE(kept.size(), marker.size());
    EXPECT_EQ(kept.substr(kept.size() - marker.size()), marker) << "Credit.rpt ends with the marker";
    EXPECT_NE(printed.find("%!PS"), string::npos) << "the PostScript job was printed";
  } else {
    EXPECT_FALSE(fileExists(dir.file("Credit.rpt")));
    ASSERT_FALSE(printed.empty());
    EXPECT_NE(printed.find(endMarker(Bureau::equifax) + "\f"), string::npos) << "the marker, then the form feed";
  }
  CallRecord record;
  string journal = readWhole(dir.file(journalFileName));
  ASSERT_TRUE(parseJournalLine(journal.substr(0, journal.find('\n')), record)) << journal;
  EXPECT_EQ(record.result, "GOT REPORT");
  EXPECT_FALSE(record.incomplete);
  EXPECT_EQ(record.device, peer.url());
  why = leaveFromTheForm(tmux);
  EXPECT_TRUE(why.empty()) << why;
}

INSTANTIATE_TEST_SUITE_P(EachRoute, MarkerThenClose,
                         ::testing::Values(RouteCase{"StraightToThePrinter", false},
                                           RouteCase{"PostScript", true}),
                         [](const ::testing::TestParamInfo<RouteCase>& param) {
                           return string(param.param.name);
                         });

}  // namespace

}  // namespace burolink
