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
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sim.h"
#include "reliability/RealProgram.h"
#include "reliability/SerialServers.h"
#include "support/SilentHost.h"

// Each test starts burosim on a pseudo-terminal, a ser2net process in front of its link, and the
// real program in a tmux session whose COM2 is a ser2net address. Keys go in through tmux; results
// are judged from the screen and from files in the test's directory: printer output, report,
// journal and burosim's log of what the modem received. The order matters: ser2net's configuration
// names burosim's link, and the program needs both network ports listening before it dials. Tests
// of a host that refuses or stays silent leave out burosim and ser2net.
extern char** environ;

namespace burolink {

namespace {

using namespace realprogram;
using serialservers::freePort;
using std::string;

// XOFF, decimal 19, which closes each inquiry in the expected modem traffic. It is a string so
// that it can be joined to the literals there.
const string dc3 = "\x13";

string ser2netBinary() { return serialservers::findBinary("ser2net"); }

// ser2net with two accepters for one device: RFC 2217 and raw TCP.
class Ser2net {
 public:
  // Both ports are fixed when the object is built, so the configuration written by start() and the
  // addresses from url() agree.
  int rfc2217Port = freePort();
  int rawPort = freePort();

  bool start(const TempDir& dir, const string& device, string& error) {
    dir.write("ser2net.yaml", connection("modem-rfc2217", "telnet(rfc2217),", rfc2217Port, device, "1200e71") +
                                  connection("modem-tcp", "", rawPort, device, "2400e71"));
    return launch(dir, error);
  }
  // A modem pool: RFC 2217 on rfc2217Port for the first device, on rawPort
  // (then RFC 2217 as well) for the second.
  bool startPool(const TempDir& dir, const string& first, const string& second, string& error) {
    dir.write("ser2net.yaml", connection("line-1", "telnet(rfc2217),", rfc2217Port, first, "1200e71") +
                                  connection("line-2", "telnet(rfc2217),", rawPort, second, "1200e71"));
    return launch(dir, error);
  }
  static string connection(const string& alias, const string& protocol, int port, const string& device,
                           const string& format) {
    return "connection: &" + alias + "\n  accepter: " + protocol + "tcp,127.0.0.1," + std::to_string(port) +
           "\n  connector: serialdev," + device + "," + format + ",local\n";
  }
  bool launch(const TempDir& dir, string& error) {
    string config = dir.file("ser2net.yaml");
    return process_.start({ser2netBinary(), "-n", "-d", "-c", config, "-P", dir.file("ser2net.pid")},
                          dir.file("ser2net.log"), {rfc2217Port, rawPort}, error);
  }
  // Gone at once, as a machine that loses power or its network.
  void kill() { process_.kill(); }
  string log() const { return process_.log(); }
  string url(const char* scheme) const {
    int port = string(scheme) == "rfc2217" ? rfc2217Port : rawPort;
    return string(scheme) + "://127.0.0.1:" + std::to_string(port);
  }

 private:
  serialservers::ServerProcess process_;
};

// The other servers, in front of the same device: sredird (Debian's RFC 2217
// server, inetd style: socat hands it each connection on its standard input
// and output) and socat alone for raw TCP. socat forks a child a connection
// and keeps the device open a moment after the connection ends.
class OtherServer {
 public:
  int port = freePort();

  static string missing(const string& kind) {
    if (serialservers::findBinary("socat").empty()) return "socat";
    if (kind == "sredird" && serialservers::findBinary("sredird").empty()) return "sredird";
    return "";
  }
  bool start(const TempDir& dir, const string& kind, const string& device, string& error) {
    kind_ = kind;
    const string listen = "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork";
    string peer = kind == "sredird" ? "EXEC:" + serialservers::findBinary("sredird") + " 5 " + device + " " +
                                          dir.file("LCK..modem")
                                    : "FILE:" + device + ",raw,echo=0";
    return process_.start({serialservers::findBinary("socat"), "-d", "-d", listen, peer}, dir.file(kind + ".log"),
                          {port}, error);
  }
  string url() const { return (kind_ == "sredird" ? "rfc2217" : "tcp") + string("://127.0.0.1:") + std::to_string(port); }
  string log() const { return process_.log(); }

 private:
  string kind_;
  serialservers::ServerProcess process_;
};

// JOHN Q SAMPLE JR, single, typed with real keys.
void typeSingleApplicant(TmuxSession& tmux) {
  // One entry per form field in Tab order; an empty one sends the Tab alone and leaves the field
  // as it is. The "jr" comes back as JR in the inquiries the tests expect.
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
    string missing = serverMissing();
    if (!missing.empty())
      GTEST_SKIP() << missing << " is not installed (scripts/setup.sh --test installs it as root)";
    writeDemoConfig(dir);
  }
  virtual string serverMissing() const { return ser2netBinary().empty() ? "ser2net" : ""; }

  // burosim, then ser2net in front of its link (burosim may replace the
  // device behind the link after a call).
  void startLine(const std::vector<string>& extra = {}) {
    startModem(extra);
    if (HasFatalFailure()) return;
    string error;
    ASSERT_TRUE(server.start(dir, dir.file("modem"), error)) << error;
  }
  void startModem(const std::vector<string>& extra) {
    std::vector<string> args = {"--link", dir.file("modem"), "--log", dir.file("sent.log"), "--quick"};
    args.insert(args.end(), extra.begin(), extra.end());
    string error;
    sim = startBurosim(args, error);
    ASSERT_TRUE(sim) << error;
  }

  // F10: a report from every bureau through `address`, one call after the
  // other, printed, and the modem given every line once, in order.
  void pullAllThree(const string& address, const std::function<string()>& serverLog) {
    {
      TmuxSession tmux;
      ASSERT_TRUE(startProgram(tmux, address)) << tmux.lastError();
      string why = requestReport(tmux, "F10");
      ASSERT_TRUE(why.empty()) << why;
      const std::vector<string> calling = {"CALLING EQUIFAX", "CALLING TRANS UNION", "CALLING TRW"};
      for (std::size_t i = 0; i < calling.size(); ++i) {
        ASSERT_TRUE(tmux.waitFor(calling[i], 90)) << calling[i] << "\n" << tmux.capture() << serverLog();
        std::vector<string> ends = {"GOT REPORT"};
        if (i + 1 < calling.size()) ends.push_back(calling[i + 1]);
        ASSERT_FALSE(waitForAny(tmux, ends, 180).empty()) << calling[i] << " did not end\n" << tmux.capture();
      }
      why = leaveFromTheForm(tmux);
      ASSERT_TRUE(why.empty()) << why;
    }
    checkAllThreeArrived(address);
  }
  void checkAllThreeArrived(const string& address);

  // `words` is appended to the shell command as it stands, so it must bring its own leading space,
  // as " /FILE" does.
  bool startProgram(TmuxSession& tmux, const string& com2, const string& words = "") {
    return tmux.start(shellQuote(BUROLINK_BINARY) + words, programOptions(dir, com2, dir.file("printer.txt")));
  }

  // From the main menu to the form filled and the bureau chosen.
  string requestReport(TmuxSession& tmux, const string& bureauKey) {
    // Failures come back as text because ASSERT macros work only in functions returning void. Each
    // key waits for its screen, so none is typed into the one before.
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
    // The town is among the last fields typed, so seeing it means the form has taken nearly all
    // the keys before F10 is sent.
    if (!(why = step("OLDTOWN")).empty()) return why;
    tmux.sendKeys({"F10"});
    if (!(why = step("TYPE OF REPORT")).empty()) return why;
    tmux.sendKeys({"F2"});
    if (!(why = step("F10 = ALL LISTED")).empty()) return why;
    tmux.sendKeys({bureauKey});
    // Does not wait for the call to begin, since the tests expect different things next: a report,
    // an error or a pending connection.
    return "";
  }

  string journal() { return readWhole(dir.file("BUROLINK.log")); }

  // Members are destroyed in reverse order: ser2net ends first, then burosim whose device it
  // holds, and the directory with their files goes last.
  TempDir dir;
  std::unique_ptr<BurosimProcess> sim;
  Ser2net server;
};

void Ser2netLine::checkAllThreeArrived(const string& address) {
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

// The parameter is the URL scheme, which url() turns into the address of the matching port.
class Ser2netReports : public Ser2netLine, public ::testing::WithParamInterface<const char*> {};

TEST_P(Ser2netReports, AllThreeReportsArePulledAndPrintedAsOverADevice) {
  startLine({"--pace", "4000"});
  if (HasFatalFailure()) return;
  pullAllThree(server.url(GetParam()), [this] { return server.log(); });
}

// Every byte value the capture keeps crosses as itself: 0xFF (the telnet
// IAC) once, CR LF unpadded. XON and XOFF are the handshake's, NUL and form
// feed the capture's own to drop.
TEST_P(Ser2netReports, EveryByteValueOfAReportArrivesOnce) {
  string body;
  // Each round has 252 single values, two more 0xFF and CR LF, 256 bytes in all and 1024 for the
  // body. The value 255 comes last, so three 0xFF stand in a row and a wrongly doubled or merged
  // one changes the length.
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
  // Checked first because the loop below indexes both strings by the report's length; it also
  // catches padding or lost bytes at once.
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
  // Removes the configuration SetUp wrote, so that the program behaves as on its first start.
  ASSERT_EQ(unlink(dir.file(configFileName).c_str()), 0);
  TmuxOptions options = programOptions(dir, server.url("rfc2217"), dir.file("printer.txt"));
  // Entry 0 is BUROLINK_COM1 in the list programOptions builds; this relies on that order.
  options.env[0] = {"BUROLINK_COM1", "tcp://127.0.0.1:" + std::to_string(freePort())};
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start(shellQuote(BUROLINK_BINARY), options)) << tmux.lastError();
  ASSERT_TRUE(tmux.waitFor("Press any key to continue", 15)) << tmux.capture();
  tmux.sendKeys({"Space"});
  ASSERT_TRUE(tmux.waitFor("FINDING MODEM", 15)) << tmux.capture();
  ASSERT_TRUE(tmux.waitFor("FOUND A MODEM ON COM2", 30)) << tmux.capture() << server.log();
  ASSERT_TRUE(tmux.waitFor("Com Port (1-4):", 15)) << tmux.capture();
  // The "2" after the prompt shows that the port found was carried over into the configuration
  // screen.
  EXPECT_NE(tmux.line(6).find("Com Port (1-4):2 "), string::npos) << tmux.capture();
  EXPECT_NE(readWhole(dir.file("sent.log")).find("at\r\n"), string::npos) << "the search asked the modem";
}

TEST_F(Ser2netLine, RefusedHostIsAFailureOfItsOwnNumber) {
  // The port was closed again and nothing is started on it, so the connection is refused.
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

// Another program takes the port on the server; the socket holds it.
int holdPort(int port) {
  int other = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(other, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(other);
    return -1;
  }
  return other;
}

TEST_F(Ser2netLine, PortHeldByAnotherClientIsAClearFailure) {
  startLine();
  if (HasFatalFailure()) return;
  int other = holdPort(server.rawPort);
  ASSERT_GE(other, 0);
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

// Two modems behind one server, the first taken by another client: the
// call hunts to the second, which the journal names.
TEST_F(Ser2netLine, APoolSkipsThePortAnotherClientHolds) {
  std::vector<std::unique_ptr<BurosimProcess>> modems;
  for (const char* link : {"modem1", "modem2"}) {
    string error;
    modems.push_back(startBurosim({"--link", dir.file(link), "--log", dir.file(string(link) + ".log"), "--quick"}, error));
    ASSERT_TRUE(modems.back()) << error;
  }
  string error;
  ASSERT_TRUE(server.startPool(dir, dir.file("modem1"), dir.file("modem2"), error)) << error;
  int other = holdPort(server.rfc2217Port);
  ASSERT_GE(other, 0);
  const string first = "rfc2217://127.0.0.1:" + std::to_string(server.rfc2217Port);
  const string second = "rfc2217://127.0.0.1:" + std::to_string(server.rawPort);
  TmuxSession tmux;
  ASSERT_TRUE(startProgram(tmux, first + "," + second, " /FILE")) << tmux.lastError();
  string why = requestReport(tmux, "F1");
  ASSERT_TRUE(why.empty()) << why;
  ASSERT_TRUE(tmux.waitFor("LINE 2 OF 2", 30)) << tmux.capture() << server.log();
  ASSERT_TRUE(tmux.waitForGone("CALLING EQUIFAX", 120)) << tmux.capture();
  why = leaveFromTheForm(tmux);
  close(other);
  ASSERT_TRUE(why.empty()) << why;
  string calls = journal();
  EXPECT_NE(calls.find("\"device\":\"" + second + "\""), string::npos) << calls;
  EXPECT_NE(calls.find("\"result\":\"GOT REPORT\""), string::npos) << calls;
  EXPECT_EQ(calls.find("ERROR #"), string::npos) << calls;
  EXPECT_NE(readWhole(dir.file("modem2.log")).find("ATDT"), string::npos) << "the second modem dialled";
  EXPECT_EQ(readWhole(dir.file("modem1.log")).find("ATDT"), string::npos) << "the held one was left alone";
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
  // The reason stands under the window while LOST CARRIER is shown.
  EXPECT_TRUE(tmux.waitFor("COM2 = " + server.url("tcp") + ": the server", 60)) << tmux.capture();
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
  // ESC is sent only once this shows, so it reaches the pending connection and not an earlier
  // menu.
  ASSERT_TRUE(tmux.waitFor("Initializing Modem!", 30)) << tmux.capture();
  tmux.sendKeys({"Escape"});
  ASSERT_TRUE(tmux.waitForGone("CALLING EQUIFAX", 30)) << tmux.capture();
  why = leaveFromTheForm(tmux);
  ASSERT_TRUE(why.empty()) << why;
  string calls = journal();
  EXPECT_NE(calls.find("\"device\":\"" + address + "\""), string::npos) << calls;
  // An error number here would mean the connection attempt had failed by itself before the key
  // took effect.
  EXPECT_EQ(calls.find("ERROR #"), string::npos) << "ESC ended it before the connection's bound\n" << calls;
}

// sredird and socat as the server: every bureau, one call after the other.
// Through socat the calls come back to back on one address: each waits the
// guard time, so its "ATZ" reaches its own session, not the last one's.
class OtherServerReports : public Ser2netLine, public ::testing::WithParamInterface<const char*> {
 protected:
  string serverMissing() const override { return OtherServer::missing(GetParam()); }
  OtherServer other;
};

TEST_P(OtherServerReports, AllThreeReportsArePulledAndPrintedAsOverADevice) {
  startModem({"--pace", "4000"});
  if (HasFatalFailure()) return;
  string error;
  ASSERT_TRUE(other.start(dir, GetParam(), dir.file("modem"), error)) << error;
  pullAllThree(other.url(), [this] { return other.log(); });
  EXPECT_EQ(journal().find("MODEM NOT RESPONDING"), string::npos) << journal();
}

INSTANTIATE_TEST_SUITE_P(OtherServers, OtherServerReports, ::testing::Values("sredird", "socat"),
                         [](const ::testing::TestParamInfo<const char*>& param) { return string(param.param); });

// Host names connect as numeric addresses do, and a name or port that
// fails is told by its own number at once: the documented example through
// localhost pulls a report; a name that cannot exist is 80, a refused
// localhost port 81, and a server that takes the connection but whose
// modem never speaks says exactly that.
TEST_F(Ser2netLine, HostNamesConnectAndTheirFailuresHaveTheirOwnNumbers) {
  startLine({"--pace", "4000"});
  if (HasFatalFailure()) return;
  {
    TmuxSession tmux;
    ASSERT_TRUE(startProgram(tmux, "rfc2217://localhost:" + std::to_string(server.rfc2217Port))) << tmux.lastError();
    string why = requestReport(tmux, "F1");
    ASSERT_TRUE(why.empty()) << why;
    ASSERT_TRUE(tmux.waitFor("GOT REPORT", 120)) << tmux.capture() << server.log();
    why = leaveFromTheForm(tmux);
    ASSERT_TRUE(why.empty()) << why;
  }
  int mute = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(mute, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(mute, 4), 0);  // the kernel accepts; nobody ever answers
  socklen_t length = sizeof address;
  getsockname(mute, reinterpret_cast<sockaddr*>(&address), &length);
  struct Case {
    string setting;
    string shown;
    string detail;
  } cases[] = {
      {"tcp://burolink-no-such-host.invalid:3001", "ERROR! MODEM NOT RESPONDING ERROR #  80",
       "COM2 = tcp://burolink-no-such-host.invalid:3001: "},
      {"tcp://localhost:" + std::to_string(freePort()), "ERROR! MODEM NOT RESPONDING ERROR #  81", "refused"},
      {"tcp://localhost:" + std::to_string(ntohs(address.sin_port)), "TIMOUT! MODEM NOT RESPONDING",
       "the server accepted the connection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    TmuxSession tmux;
    ASSERT_TRUE(startProgram(tmux, c.setting)) << tmux.lastError();
    string why = requestReport(tmux, "F1");
    ASSERT_TRUE(why.empty()) << why;
    // Each within its own short bound, far below the call's own limits.
    ASSERT_TRUE(tmux.waitFor(c.shown, 20)) << tmux.capture();
    EXPECT_TRUE(tmux.waitFor(c.detail, 5)) << tmux.capture();
    tmux.sendKeys({"Enter"});
    why = leaveFromTheForm(tmux);
    ASSERT_TRUE(why.empty()) << why;
  }
  close(mute);
}

}  // namespace

}  // namespace burolink
