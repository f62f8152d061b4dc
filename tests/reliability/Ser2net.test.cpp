// The real program with its modem on another machine: Debian's ser2net in
// front of burosim's pseudo-terminal, reached as rfc2217:// and as tcp://.
// Reports are pulled from every bureau through both; a refused host, a
// connection lost in a capture and ESC while connecting end as the user
// expects. ser2net is started by each test with a configuration of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sim.h"
#include "reliability/RealProgram.h"
#include "support/SilentHost.h"

extern char** environ;

namespace burolink {

namespace {

using namespace realprogram;
using std::string;

const string dc3 = "\x13";

string ser2netBinary() {
  std::vector<string> places;
  if (const char* path = std::getenv("PATH")) {
    string all = path;
    for (std::size_t start = 0; start <= all.size();) {
      std::size_t end = all.find(':', start);
      if (end == string::npos) end = all.size();
      places.push_back(all.substr(start, end - start));
      start = end + 1;
    }
  }
  places.insert(places.end(), {"/usr/sbin", "/usr/local/sbin", "/sbin"});
  for (const string& place : places) {
    string candidate = place + "/ser2net";
    if (!place.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// A loopback port nothing listens on at the moment.
int freePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// True when the kernel lists a socket listening on 127.0.0.1:port (asking
// by connecting would make ser2net open the device).
bool listening(int port) {
  std::ifstream table("/proc/net/tcp");
  string line;
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  while (std::getline(table, line)) {
    if (line.find(wanted) != string::npos && line.find(" 0A ") != string::npos) return true;
  }
  return false;
}

// ser2net with two accepters for one device: RFC 2217 and raw TCP.
class Ser2net {
 public:
  int rfc2217Port = freePort();
  int rawPort = freePort();

  bool start(const TempDir& dir, const string& device, string& error) {
    string binary = ser2netBinary();
    string config = dir.file("ser2net.yaml");
    dir.write("ser2net.yaml",
              "connection: &modem-rfc2217\n"
              "  accepter: telnet(rfc2217),tcp,127.0.0.1," + std::to_string(rfc2217Port) + "\n"
              "  connector: serialdev," + device + ",1200e71,local\n"
              "connection: &modem-tcp\n"
              "  accepter: tcp,127.0.0.1," + std::to_string(rawPort) + "\n"
              "  connector: serialdev," + device + ",2400e71,local\n");
    log_ = dir.file("ser2net.log");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<string> args = {binary, "-n", "-d", "-c", config, "-P", dir.file("ser2net.pid")};
    std::vector<char*> argv;
    for (string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int result = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
      pid_ = -1;
      error = "ser2net could not be started: " + string(std::strerror(result));
      return false;
    }
    if (!waitUntil([&] { return listening(rfc2217Port) && listening(rawPort); }, 10)) {
      error = "ser2net does not listen:\n" + readWhole(log_);
      return false;
    }
    return true;
  }
  // Gone at once, as a machine that loses power or its network.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  ~Ser2net() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!waitUntil([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5)) kill();
  }
  string log() const { return readWhole(log_); }
  string url(const char* scheme) const {
    int port = string(scheme) == "rfc2217" ? rfc2217Port : rawPort;
    return string(scheme) + "://127.0.0.1:" + std::to_string(port);
  }

 private:
  pid_t pid_ = -1;
  string log_;
};

// JOHN Q SAMPLE JR, single, typed with real keys.
void typeSingleApplicant(TmuxSession& tmux) {
  const std::vector<string> fields = {"john", "q", "sample", "jr", "123456789", "012345", "m", "", "", "",
                                      "123", "main", "st", "4b", "anytown", "ca", "99999", "55", "oak", "ave",
                                      "", "oldtown", "ca", "99998"};
  for (const string& text : fields) {
    if (!text.empty()) tmux.sendText(text);
    tmux.sendKeys({"Tab"});
  }
}

class Ser2netLine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!burosimBinary) GTEST_SKIP() << "burosim is not built";
    if (!TmuxSession::available()) GTEST_SKIP() << TmuxSession::missingMessage();
    if (ser2netBinary().empty())
      GTEST_SKIP() << "ser2net is not installed (scripts/setup.sh --test installs it as root)";
    writeDemoConfig(dir);
  }

  // burosim, then ser2net in front of its link (burosim may replace the
  // device behind the link after a call).
  void startLine(const std::vector<string>& extra = {}) {
    std::vector<string> args = {"--link", dir.file("modem"), "--log", dir.file("sent.log"), "--quick"};
    args.insert(args.end(), extra.begin(), extra.end());
    string error;
    sim = startBurosim(args, error);
    ASSERT_TRUE(sim) << error;
    ASSERT_TRUE(server.start(dir, dir.file("modem"), error)) << error;
  }

  bool startProgram(TmuxSession& tmux, const string& com2, const string& words = "") {
    return tmux.start(shellQuote(BUROLINK_BINARY) + words, programOptions(dir, com2, dir.file("printer.txt")));
  }

  // From the main menu to the form filled and the bureau chosen.
  string requestReport(TmuxSession& tmux, const string& bureauKey) {
    auto step = [&tmux](const string& text) {
      return tmux.waitFor(text, 15) ? string() : "no \"" + text + "\"\n" + tmux.capture();
    };
    string why = step("Main Menu");
    if (!why.empty()) return why;
    tmux.sendText("A");
    if (!(why = step("Your Initials?")).empty()) return why;
    tmux.sendText("jd");
    tmux.sendKeys({"Enter"});
    if (!(why = step("Personal Information")).empty()) return why;
    typeSingleApplicant(tmux);
    if (!(why = step("OLDTOWN")).empty()) return why;
    tmux.sendKeys({"F10"});
    if (!(why = step("TYPE OF REPORT")).empty()) return why;
    tmux.sendKeys({"F2"});
    if (!(why = step("F10 = ALL LISTED")).empty()) return why;
    tmux.sendKeys({bureauKey});
    return "";
  }

  string journal() { return readWhole(dir.file("BUROLINK.log")); }

  TempDir dir;
  std::unique_ptr<BurosimProcess> sim;
  Ser2net server;
};

class Ser2netReports : public Ser2netLine, public ::testing::WithParamInterface<const char*> {};

TEST_P(Ser2netReports, AllThreeReportsArePulledAndPrintedAsOverADevice) {
  startLine({"--pace", "4000"});
  if (HasFatalFailure()) return;
  const string address = server.url(GetParam());
  {
    TmuxSession tmux;
    ASSERT_TRUE(startProgram(tmux, address)) << tmux.lastError();
    string why = requestReport(tmux, "F10");
    ASSERT_TRUE(why.empty()) << why;
    const std::vector<string> calling = {"CALLING EQUIFAX", "CALLING TRANS UNION", "CALLING TRW"};
    for (std::size_t i = 0; i < calling.size(); ++i) {
      ASSERT_TRUE(tmux.waitFor(calling[i], 90)) << calling[i] << "\n" << tmux.capture() << server.log();
      std::vector<string> ends = {"GOT REPORT"};
      if (i + 1 < calling.size()) ends.push_back(calling[i + 1]);
      ASSERT_FALSE(waitForAny(tmux, ends, 180).empty()) << calling[i] << " did not end\n" << tmux.capture();
    }
    why = leaveFromTheForm(tmux);
    ASSERT_TRUE(why.empty()) << why;
  }

  // The printer: the check, then header, report and form feed per bureau.
  const string header = reportHeader();
  EXPECT_EQ(readWhole(dir.file("printer.txt")),
            string(" \b") + header + crLf + sampleReport(Bureau::equifax) + "END OF REPORT\f" + header + crLf +
                sampleReport(Bureau::transUnion) + "\x07\f" + header + sampleReport(Bureau::trw) +
                "END -- \f");

  // What reached the modem, in order, as over a local device: no telnet
  // byte among the data, nothing doubled.
  string sent = readWhole(dir.file("sent.log"));
  const std::vector<string> lines = {
      "ATDT                     1-800-555-0101",
      "482KM35-70,JD,DF." + dc3,
      "N-SAMPLE,JOHN,Q,JR,.C-123,MAIN,ST,ANYTOWN,CA,99999.I-S-123456789,B-012345."
      "F-55,OAK,AVE,OLDTOWN,CA,99998." + dc3,
      "ATDT                     1-800-555-0102",
      "I SAMPLE,JOHN,Q,JR,* 123,MAIN,ST,ANYTOWN,CA,99999,4B*55,OAK,AVE,OLDTOWN,CA,99998,"
      "*5 123456789**" + dc3,
      "ATDT                     1-800-555-0103",
      "HOST01\r\n123456789\r\n",
      "TCA1 JDS 907318KQW SAMPLE,JOHN Q JR 123456789;\r\nCA-123 MAIN ST/ANYTOWN CA 99999;\r\n"
      "PA-55 OAK AVE/OLDTOWN CA 99998;\r\n,K-PH" + dc3,
  };
  std::size_t at = 0;
  for (const string& line : lines) {
    std::size_t found = sent.find(line, at);
    ASSERT_NE(found, string::npos) << "not sent (in this order): " << line << "\n" << sent;
    at = found + line.size();
  }
  EXPECT_EQ(sent.find('\xff'), string::npos) << "a telnet command reached the modem";

  // Each call's journal line names the address it went through.
  string calls = journal();
  std::size_t named = 0;
  for (std::size_t p = calls.find("\"device\":\"" + address + "\""); p != string::npos;
       p = calls.find("\"device\":\"" + address + "\"", p + 1))
    ++named;
  EXPECT_EQ(named, 3u) << calls;
}

// Every byte value the capture keeps crosses as itself: 0xFF (the telnet
// IAC) once, CR LF unpadded. XON and XOFF are the handshake's, NUL and form
// feed the capture's own to drop.
TEST_P(Ser2netReports, EveryByteValueOfAReportArrivesOnce) {
  string body;
  for (int round = 0; round < 4; ++round) {
    for (int value = 0; value < 256; ++value) {
      if (value != 0 && value != 12 && value != 17 && value != 19) body += static_cast<char>(value);
    }
    body += "\xff\xff\r\n";
  }
  dir.write("body.bin", body);
  startLine({"--pace", "4000", "--report-file", dir.file("body.bin")});
  if (HasFatalFailure()) return;
  TmuxSession tmux;
  ASSERT_TRUE(startProgram(tmux, server.url(GetParam()), " /FILE")) << tmux.lastError();
  string why = requestReport(tmux, "F1");
  ASSERT_TRUE(why.empty()) << why;
  ASSERT_TRUE(tmux.waitFor("GOT REPORT", 120)) << tmux.capture();
  why = leaveFromTheForm(tmux);
  ASSERT_TRUE(why.empty()) << why;
  string report = readWhole(dir.file("Credit.rpt"));
  string expected = reportHeader() + crLf + body + "END OF REPORT";
  ASSERT_EQ(report.size(), expected.size());
  for (std::size_t i = 0; i < report.size(); ++i) {
    ASSERT_EQ(static_cast<unsigned char>(report[i]), static_cast<unsigned char>(expected[i]))
        << "first difference at byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Ser2net, Ser2netReports, ::testing::Values("rfc2217", "tcp"),
                         [](const ::testing::TestParamInfo<const char*>& param) { return string(param.param); });

// The first start's search over network ports: a refused one shows no
// modem, the one behind ser2net answers.
TEST_F(Ser2netLine, FirstRunSearchFindsTheModemBehindSer2net) {
  startLine();
  if (HasFatalFailure()) return;
  ASSERT_EQ(unlink(dir.file(configFileName).c_str()), 0);
  TmuxOptions options = programOptions(dir, server.url("rfc2217"), dir.file("printer.txt"));
  options.env[0] = {"BUROLINK_COM1", "tcp://127.0.0.1:" + std::to_string(freePort())};
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start(shellQuote(BUROLINK_BINARY), options)) << tmux.lastError();
  ASSERT_TRUE(tmux.waitFor("Press any key to continue", 15)) << tmux.capture();
  tmux.sendKeys({"Space"});
  ASSERT_TRUE(tmux.waitFor("FINDING MODEM", 15)) << tmux.capture();
  ASSERT_TRUE(tmux.waitFor("FOUND A MODEM ON COM2", 30)) << tmux.capture() << server.log();
  ASSERT_TRUE(tmux.waitFor("Com Port (1-4):", 15)) << tmux.capture();
  EXPECT_NE(tmux.line(6).find("Com Port (1-4):2 "), string::npos) << tmux.capture();
  EXPECT_NE(readWhole(dir.file("sent.log")).find("at\r\n"), string::npos) << "the search asked the modem";
}

TEST_F(Ser2netLine, RefusedHostIsAFailureOfItsOwnNumber) {
  int closed = freePort();
  const string address = "tcp://127.0.0.1:" + std::to_string(closed);
  TmuxSession tmux;
  ASSERT_TRUE(startProgram(tmux, address)) << tmux.lastError();
  string why = requestReport(tmux, "F1");
  ASSERT_TRUE(why.empty()) << why;
  ASSERT_TRUE(tmux.waitFor("ERROR! MODEM NOT RESPONDING ERROR #  81", 30)) << tmux.capture();
  tmux.sendKeys({"Enter"});
  why = leaveFromTheForm(tmux);
  ASSERT_TRUE(why.empty()) << why;
  string calls = journal();
  EXPECT_NE(calls.find("\"device\":\"" + address + "\""), string::npos) << calls;
  EXPECT_NE(calls.find("ERROR #  81"), string::npos) << calls;
}

TEST_F(Ser2netLine, PortHeldByAnotherClientIsAClearFailure) {
  startLine();
  if (HasFatalFailure()) return;
  // Another program has the port on the server.
  int other = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(server.rawPort));
  ASSERT_EQ(connect(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  TmuxSession tmux;
  ASSERT_TRUE(startProgram(tmux, server.url("tcp"))) << tmux.lastError();
  string why = requestReport(tmux, "F1");
  ASSERT_TRUE(why.empty()) << why;
  ASSERT_TRUE(tmux.waitFor("ERROR! MODEM NOT RESPONDING ERROR #  83", 30)) << tmux.capture() << server.log();
  tmux.sendKeys({"Enter"});
  why = leaveFromTheForm(tmux);
  close(other);
  ASSERT_TRUE(why.empty()) << why;
}

TEST_F(Ser2netLine, ConnectionLostInACaptureIsALostCarrier) {
  startLine({"--pace", "300", "--report-lines", "200"});
  if (HasFatalFailure()) return;
  TmuxSession tmux;
  ASSERT_TRUE(startProgram(tmux, server.url("tcp"), " /FILE")) << tmux.lastError();
  string why = requestReport(tmux, "F1");
  ASSERT_TRUE(why.empty()) << why;
  ASSERT_TRUE(tmux.waitFor("GETTING REPORT", 90)) << tmux.capture();
  // Some of the report is in, then the server is gone.
  const int pid = tmux.programPid();
  ASSERT_TRUE(waitUntil([&] { return captureSoFar(pid, dir.path()).size() > 400; }, 60));
  server.kill();
  ASSERT_TRUE(tmux.waitForGone("CALLING EQUIFAX", 60)) << tmux.capture();
  why = leaveFromTheForm(tmux);
  ASSERT_TRUE(why.empty()) << why;
  string calls = journal();
  EXPECT_NE(calls.find("\"result\":\"LOST CARRIER\""), string::npos) << calls;
  string report = readWhole(dir.file("Credit.rpt"));
  EXPECT_EQ(report.find("END OF REPORT"), string::npos) << "the report was cut short";
}

TEST_F(Ser2netLine, EscapeWhileConnectingEndsTheCall) {
  SilentHost host;
  const string address = "rfc2217://127.0.0.1:" + std::to_string(host.port);
  TmuxSession tmux;
  ASSERT_TRUE(startProgram(tmux, address)) << tmux.lastError();
  string why = requestReport(tmux, "F1");
  ASSERT_TRUE(why.empty()) << why;
  ASSERT_TRUE(tmux.waitFor("Initializing Modem!", 30)) << tmux.capture();
  tmux.sendKeys({"Escape"});
  ASSERT_TRUE(tmux.waitForGone("CALLING EQUIFAX", 30)) << tmux.capture();
  why = leaveFromTheForm(tmux);
  ASSERT_TRUE(why.empty()) << why;
  string calls = journal();
  EXPECT_NE(calls.find("\"device\":\"" + address + "\""), string::npos) << calls;
  EXPECT_EQ(calls.find("ERROR #"), string::npos) << "ESC ended it before the connection's bound\n" << calls;
}

}  // namespace

}  // namespace burolink
