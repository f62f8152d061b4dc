#pragma once
// A Hayes-compatible modem with a phone book of the three credit bureaus'
// dial-in services behind it. One core, driven by whoever owns the clock: the
// simulated serial driver in virtual time, burosim in real time. Every call
// takes `now`, seconds on any steady clock that never goes back.
//
//   SimWorld world;                                   // the settings
//   world.modem.busyTries = 2;
//   world.bureau(Bureau::equifax).report = "...";
//   Sim sim(world);                                   // the running modem
//   sim.receive(now, "ATDT18005550101\r");
//   sim.advance(later);
//   sim.take(later, bytes, 100);                      // what the modem sent
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "inquiry/Bureau.h"

namespace burolink {

// The modem itself. Counters of tries count dial commands since the Sim began.
struct ModemSetup {
  bool answers = true;            // false: the modem says nothing at all
  bool errorExceptReset = false;  // OK to ATZ / AT&F alone, ERROR to every other line
  bool nulBeforeResults = false;  // a NUL byte before every result text
  int noDialToneTries = 0;        // the first N dials: NO DIALTONE
  int busyTries = 0;              // the next N dials: BUSY
  int noAnswerTries = 0;          // the next N dials: nobody answers, NO CARRIER after noAnswerDelay
  double noDialToneDelay = 2.0;   // seconds from the dial command to its result
  double busyDelay = 4.0;
  double connectDelay = 6.0;
  double noAnswerDelay = 50.0;    // the modem's own wait for a carrier (S7)
  long connectSpeed = 0;          // speed in CONNECT <speed>; 0: the port's speed
};

// One bureau's dial-in service. Texts are bytes as they go over the line.
struct BureauSetup {
  Bureau kind = Bureau::equifax;
  std::string number;      // phone number; only its digits count
  std::string code;        // the sign-on code the service accepts
  std::string hostName;    // TRW: the answer to "Name:"; empty accepts any
  std::string uicCode;     // TRW: the answer to "UIC:"; empty accepts any
  std::string preamble;    // TRW: first word of the inquiry line; empty accepts any
  std::string report;      // the report body; empty: sampleReport(kind)
  std::string trailer;     // sent after the end marker; empty: the service's own
  int busyTries = 0;       // the first N calls to this number: BUSY
  bool answers = true;     // false: the number rings and nobody answers
  double promptDelay = 0.5;   // seconds before each prompt
  double reportDelay = 2.0;   // seconds from the inquiry to the report
  long bytesPerSecond = 0;    // the service's own pace; 0: as fast as the line
  bool ignoreXoff = false;    // false: XOFF from the program holds the report until XON
  int withholdStep = 0;       // the Nth answer (1 = first prompt ... last = report) never comes
  std::string noise;          // sent before every prompt and before the report
  long nulEvery = 0;          // a NUL after every N report bytes
  long formFeedEvery = 0;     // a form feed after every N report bytes
  long noCarrierTextAfter = -1;  // "NO CARRIER" text inside the report after N bytes
  long dropAfterBytes = -1;      // the carrier drops after N report bytes
  double dropAfterSeconds = -1;  // the carrier drops N seconds after CONNECT
};

struct PhoneBookEntry {
  std::string digits;
  Bureau kind;
};

struct SimWorld {
  SimWorld();  // the demo set-up: three bureaus on their default numbers

  int modemOnPort = 1;            // simulated serial: the port the modem hangs on
  int openError[5] = {0, 0, 0, 0, 0};  // simulated serial: openPort failure per port (1-4)
  long lineBytesPerSecond = -1;   // pace of bytes to the program; -1: speed / 10; 0: no limit
  ModemSetup modem;
  BureauSetup bureaus[3];         // equifax, transUnion, trw

  BureauSetup& bureau(Bureau kind);
  const BureauSetup& bureau(Bureau kind) const;
  std::optional<Bureau> bureauForNumber(const std::string& dialled) const;  // none when unknown
};

// Default numbers and codes of the demo set-up.
namespace simdefaults {
constexpr const char* equifaxNumber = "1-800-555-0101";
constexpr const char* transUnionNumber = "1-800-555-0102";
constexpr const char* trwNumber = "1-800-555-0103";
constexpr const char* equifaxCode = "482KM35-70";
constexpr const char* transUnionCode = "Q8047,612";
constexpr const char* trwCode = "907318KQW";
constexpr const char* trwHostName = "HOST01";
constexpr const char* trwUicCode = "123456789";
constexpr const char* trwPreamble = "TCA1";
}  // namespace simdefaults

// A readable credit report of an invented applicant, in the bureau's style,
// without its end marker.
std::string sampleReport(Bureau kind);
// Reports of a given size, made of numbered 80-column lines ending in CR LF.
std::string generatedReportLines(long lines);
std::string generatedReportBytes(long bytes);
// The text that ends a report on the line: "END OF REPORT", "END -- ", BEL.
std::string endMarker(Bureau kind);

// What a service saw and did, over all calls since the Sim began.
struct BureauLog {
  int calls = 0;                    // connections made to this service
  std::vector<std::string> lines;   // every non-empty line received, terminator cut
  std::string signOnLine;           // the last sign-on line (TRW: the inquiry line)
  std::string inquiry;              // the last inquiry (TRW: the part after the code)
  std::string reportLetters;        // Equifax F/DF/EF, TRW S/H, from the last sign-on
  std::string typeSuffix;           // TRW: ",K-PH", ",T-35" or empty
  int refusals = 0;                 // lines refused (wrong code, host, UIC, format)
  bool signedOn = false;            // the last call's sign-on was accepted
  long reportBytesSent = 0;         // report bytes of the last call handed to the line
  bool reportComplete = false;      // the last call's report went out with its marker
  bool eotReceived = false;         // EOT came after the last report
};

enum class ModemState { command, dialing, connected };

class HayesModem;

class Sim {
 public:
  explicit Sim(SimWorld& world);
  ~Sim();
  Sim(const Sim&) = delete;
  Sim& operator=(const Sim&) = delete;

  // The program's side of the modem.
  void receive(double now, const std::string& bytes);  // bytes the program sent
  void setDtr(double now, bool high);  // low while connected or dialing: hang up
  void setPortSpeed(long bitsPerSecond);
  void advance(double now);            // runs what has come due
  // Appends to out the bytes for the program whose time has come, at most max.
  std::size_t take(double now, std::string& out, std::size_t max);
  // When something will next happen (a byte, a result, a prompt); infinity when idle.
  double nextWake(double now) const;

  // Faults on demand.
  void inject(double now, const std::string& bytes);  // raw bytes to the program
  void dropCarrier(double now);                       // the far end hangs up

  ModemState state() const;
  bool carrier() const { return state() == ModemState::connected; }
  std::optional<Bureau> connectedTo() const;
  bool echoOn() const;
  int dials() const;                               // dial commands taken
  int callsMade() const;                           // connections made
  const std::vector<std::string>& commandLines() const;  // every AT line, as received
  const BureauLog& log(Bureau kind) const;
  SimWorld& world() { return world_; }

 private:
  SimWorld& world_;
  std::unique_ptr<HayesModem> modem_;
};

}  // namespace burolink
