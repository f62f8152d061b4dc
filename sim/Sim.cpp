// The demo world and the Sim's face: the modem (HayesModem) does the work, the
// Sim runs what came due before each thing the program does.
#include "Sim.h"

#include <cctype>

#include "HayesModem.h"

namespace burolink {

namespace {

// Reduces both sides of a comparison to one form: "T1-800-555-0101" becomes "18005550101", so the
// tone letter and dashes don't matter.
std::string digitsOf(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#') digits += c;
  }
  return digits;
}

}  // namespace

// The slot order must follow the enum's values, because bureau() uses the value as the index.
SimWorld::SimWorld() {
  BureauSetup& eq = bureaus[0];
  eq.kind = Bureau::equifax;
  eq.number = simdefaults::equifaxNumber;
  eq.code = simdefaults::equifaxCode;
  BureauSetup& tu = bureaus[1];
  tu.kind = Bureau::transUnion;
  tu.number = simdefaults::transUnionNumber;
  tu.code = simdefaults::transUnionCode;
  BureauSetup& trw = bureaus[2];
  trw.kind = Bureau::trw;
  trw.number = simdefaults::trwNumber;
  trw.code = simdefaults::trwCode;
  trw.hostName = simdefaults::trwHostName;
  trw.uicCode = simdefaults::trwUicCode;
  trw.preamble = simdefaults::trwPreamble;
}

BureauSetup& SimWorld::bureau(Bureau kind) { return bureaus[static_cast<int>(kind)]; }

const BureauSetup& SimWorld::bureau(Bureau kind) const {
  return bureaus[static_cast<int>(kind)];
}

std::optional<Bureau> SimWorld::bureauForNumber(const std::string& dialled) const {
  std::string digits = digitsOf(dialled);
  // A dial without digits must not match an entry whose number has none either.
  if (digits.empty()) return std::nullopt;
  for (const BureauSetup& b : bureaus) {
    // The match is exact, so an outside-line prefix such as 9 makes a number unknown. If two
    // entries share a number, the first wins.
    if (digitsOf(b.number) == digits) return b.kind;
  }
  return std::nullopt;
}

// The world is held by reference and must outlive the Sim.
Sim::Sim(SimWorld& world) : world_(world), modem_(std::make_unique<HayesModem>(world)) {}
// Defined here because unique_ptr needs the complete HayesModem to delete it.
Sim::~Sim() = default;

void Sim::receive(double now, const std::string& bytes) {
  // What came due earlier must run first: with a connect delay of 6, a byte sent 7 seconds after
  // dialing goes to the service instead of cancelling the dial.
  modem_->advance(now);
  modem_->receive(now, bytes);
}

void Sim::setDtr(double now, bool high) {
  modem_->advance(now);
  if (!high) modem_->dtrLow();
}

void Sim::setPortSpeed(long bitsPerSecond) { modem_->setPortSpeed(bitsPerSecond); }
void Sim::advance(double now) { modem_->advance(now); }

std::size_t Sim::take(double now, std::string& out, std::size_t max) {
  // No advance is needed here, as the modem's take begins with one.
  return modem_->take(now, out, max);
}

double Sim::nextWake(double now) const { return modem_->nextWake(now); }

void Sim::inject(double now, const std::string& bytes) {
  modem_->advance(now);
  modem_->inject(now, bytes);
}

void Sim::dropCarrier(double now) {
  // A dial that came due by now connects first and is then dropped; one still pending is left
  // alone, since carrierDrop acts only on a connection.
  modem_->advance(now);
  modem_->carrierDrop(now);
}

ModemState Sim::state() const { return modem_->state(); }
std::optional<Bureau> Sim::connectedTo() const { return modem_->connectedTo(); }
bool Sim::echoOn() const { return modem_->echoOn(); }
int Sim::dials() const { return modem_->dials(); }
int Sim::callsMade() const { return modem_->callsMade(); }
const std::vector<std::string>& Sim::commandLines() const { return modem_->commandLines(); }
const BureauLog& Sim::log(Bureau kind) const { return modem_->log(kind); }

}  // namespace burolink
