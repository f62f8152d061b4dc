/*
 * Turns the burosim command line into a BurosimOptions and changes to a SimWorld.
 * parseBurosimOptions builds two tables, one of options that take a value and one of plain flags,
 * whose entries write straight into the two objects when their name turns up. Arguments are
 * handled from left to right, so a later option overrides an earlier one that sets the same field.
 * The first bad argument ends the work with 2 and an error text, and what was set before it stays
 * set.
 */
#include "BurosimOptions.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace burolink {

namespace {

// Takes a whole number of zero or more that fills the text: "12" passes, "12x" and "-1" do not.
// value may be written even when the answer is false, so a caller that must keep its old value
// passes a local.
bool toLong(const std::string& text, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return *end == '\0' && value >= 0;
}

bool toSeconds(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // Besides negative numbers this turns down "nan", since a comparison with it is false.
  return *end == '\0' && value >= 0;
}

void forEachBureau(SimWorld& world, const std::function<void(BureauSetup&)>& change) {
  // The reference matters: a copy would take the change and be thrown away.
  for (BureauSetup& b : world.bureaus) change(b);
}

bool readFile(const std::string& path, std::string& bytes) {
  // Binary mode keeps every byte of the file as it is, CR LF included. An empty file also counts
  // as read, and reportStream then uses the sample report because the text is empty.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  bytes = out.str();
  return true;
}

// --no-prompt BUREAU[:STEP]
bool withhold(SimWorld& world, const std::string& value) {
  // "trw:3" gives TRW and step 3, while "tu" has no colon, so substr takes the whole name and the
  // step stays 1. "tu:" and "tu:0" are both refused.
  std::size_t colon = value.find(':');
  std::optional<Bureau> kind = bureauFromName(value.substr(0, colon));
  long step = 1;
  if (!kind) return false;
  if (colon != std::string::npos && (!toLong(value.substr(colon + 1), step) || step < 1)) {
    return false;
  }
  world.bureau(*kind).withholdStep = static_cast<int>(step);
  return true;
}

// Overwrites the delays at the point where the flag stands. "--quick --connect-delay 2" connects
// after 2 seconds, but the other way round the delay is 0.5 again.
void quick(SimWorld& world) {
  world.modem.noDialToneDelay = 0.3;
  world.modem.busyDelay = 0.3;
  world.modem.connectDelay = 0.5;
  world.modem.noAnswerDelay = 5;
  forEachBureau(world, [](BureauSetup& b) {
    b.promptDelay = 0.1;
    b.reportDelay = 0.2;
  });
}

}  // namespace

// The option names and the defaults in brackets are plain text, not taken from the tables or the
// fields, so a change to either must be made here by hand as well.
std::string burosimUsage() {
  return "Usage: burosim --link PATH [options]\n"
         "Serves a simulated Hayes modem and the Equifax, Trans Union and TRW dial-in\n"
         "services on a pseudo-terminal; PATH becomes a symbolic link to its device.\n"
         "The device path is printed on standard output. SIGTERM or SIGINT removes the\n"
         "link and ends. Closing the device counts as a DTR drop: the modem hangs up.\n"
         "\n"
         "  --link PATH             where to make the link (required)\n"
         "  --once                  end after one call\n"
         "  --log FILE              write every byte the program sends to FILE\n"
         "  --quick                 short delays (dial, prompts, report) for tests\n"
         "Modem:\n"
         "  --silent                the modem answers nothing\n"
         "  --init-error            OK to ATZ, ERROR to every other command line\n"
         "  --nul-results           a NUL byte before every result\n"
         "  --no-dialtone N         the first N dials answer NO DIALTONE\n"
         "  --busy N                the next N dials answer BUSY\n"
         "  --no-answer N           the next N dials are never answered\n"
         "  --connect-speed BPS     the speed in CONNECT (default: the port's)\n"
         "  --connect-delay SECONDS from the dial command to CONNECT (default 6)\n"
         "  --pace BYTES_PER_SECOND bytes to the program (default: speed / 10; 0: as fast\n"
         "                          as the device takes them)\n"
         "Bureaus (each option applies to all three):\n"
         "  --report-lines N        a generated report of N lines of 80 bytes\n"
         "  --report-bytes N        a generated report of N bytes\n"
         "  --report-file FILE      the report text from FILE\n"
         "  --ignore-xoff           keep sending through XOFF\n"
         "  --drop-after BYTES      the carrier drops after that many report bytes\n"
         "  --drop-after-seconds S  the carrier drops S seconds after CONNECT\n"
         "  --no-carrier-after BYTES  the text NO CARRIER inside the report\n"
         "  --nul-every N           a NUL byte after every N report bytes\n"
         "  --formfeed-every N      a form feed after every N report bytes\n"
         "  --noise TEXT            TEXT before every prompt and the report\n"
         "  --prompt-delay SECONDS  before each prompt (default 0.5)\n"
         "  --report-delay SECONDS  from the inquiry to the report (default 2)\n"
         "  --no-prompt BUREAU[:N]  the Nth answer of BUREAU (equifax, tu, trw) never comes;\n"
         "                          1 is the first prompt, the last is the report\n"
         "Numbers and codes (defaults in brackets):\n"
         "  --equifax-number N [1-800-555-0101]  --equifax-code C [482KM35-70]\n"
         "  --tu-number N      [1-800-555-0102]  --tu-code C      [Q8047,612]\n"
         "  --trw-number N     [1-800-555-0103]  --trw-code C     [907318KQW]\n"
         "  --trw-host NAME [HOST01]  --trw-uic CODE [123456789]  --trw-preamble P [TCA1]\n"
         "  --help                  this text\n"
         "  --version               the version\n";
}

// Returns 0, or 2 with error filled in. The setters hold references to options and world, which is
// sound because both tables live only as long as this call.
int parseBurosimOptions(const std::vector<std::string>& args, BurosimOptions& options,
                        SimWorld& world, std::string& error) {
  using Setter = std::function<bool(const std::string&)>;
  // The inner lambda refers to the int itself, not to the parameter, so it stays valid after count
  // has returned. The number goes through a local, and a bad value leaves the field alone.
  auto count = [](int& field) {
    return Setter([&field](const std::string& v) {
      long n;
      if (!toLong(v, n)) return false;
      field = static_cast<int>(n);
      return true;
    });
  };
  // The pointer to member picks the field, so one helper serves each option that sets the same
  // long in all bureaus.
  auto allLong = [&world](long BureauSetup::*field) {
    return Setter([&world, field](const std::string& v) {
      long n;
      if (!toLong(v, n)) return false;
      forEachBureau(world, [&](BureauSetup& b) { b.*field = n; });
      return true;
    });
  };
  auto allSeconds = [&world](double BureauSetup::*field) {
    return Setter([&world, field](const std::string& v) {
      double s;
      if (!toSeconds(v, s)) return false;
      forEachBureau(world, [&](BureauSetup& b) { b.*field = s; });
      return true;
    });
  };
  // Takes any text, even none. "--link=" thus passes here and is caught by the check for an empty
  // link at the end.
  auto text = [](std::string& field) {
    return Setter([&field](const std::string& v) {
      field = v;
      return true;
    });
  };
  auto report = [&world](std::function<std::string(long)> make) {
    return Setter([&world, make](const std::string& v) {
      long n;
      if (!toLong(v, n)) return false;
      // The text is made once and then copied into each bureau, replacing what an earlier report
      // option put there.
      std::string body = make(n);
      forEachBureau(world, [&](BureauSetup& b) { b.report = body; });
      return true;
    });
  };
  BureauSetup& eq = world.bureau(Bureau::equifax);
  BureauSetup& tu = world.bureau(Bureau::transUnion);
  BureauSetup& trw = world.bureau(Bureau::trw);

  const std::map<std::string, Setter> withValue = {
      {"--link", text(options.link)},
      {"--log", text(options.logFile)},
      {"--no-dialtone", count(world.modem.noDialToneTries)},
      {"--busy", count(world.modem.busyTries)},
      {"--no-answer", count(world.modem.noAnswerTries)},
      {"--connect-speed",
       [&world](const std::string& v) { return toLong(v, world.modem.connectSpeed); }},
      {"--connect-delay",
       [&world](const std::string& v) { return toSeconds(v, world.modem.connectDelay); }},
      {"--pace", [&world](const std::string& v) { return toLong(v, world.lineBytesPerSecond); }},
      {"--report-lines", report(generatedReportLines)},
      {"--report-bytes", report(generatedReportBytes)},
      {"--report-file",
       [&world](const std::string& v) {
         // Read into a local first, so a file that cannot be opened leaves the reports as they
         // were.
         std::string body;
         if (!readFile(v, body)) return false;
         forEachBureau(world, [&](BureauSetup& b) { b.report = body; });
         return true;
       }},
      {"--drop-after", allLong(&BureauSetup::dropAfterBytes)},
      {"--drop-after-seconds", allSeconds(&BureauSetup::dropAfterSeconds)},
      {"--no-carrier-after", allLong(&BureauSetup::noCarrierTextAfter)},
      {"--nul-every", allLong(&BureauSetup::nulEvery)},
      {"--formfeed-every", allLong(&BureauSetup::formFeedEvery)},
      {"--noise",
       [&world](const std::string& v) {
         forEachBureau(world, [&](BureauSetup& b) { b.noise = v; });
         return true;
       }},
      {"--prompt-delay", allSeconds(&BureauSetup::promptDelay)},
      {"--report-delay", allSeconds(&BureauSetup::reportDelay)},
      {"--no-prompt", [&world](const std::string& v) { return withhold(world, v); }},
      {"--equifax-number", text(eq.number)},
      {"--equifax-code", text(eq.code)},
      {"--tu-number", text(tu.number)},
      {"--tu-code", text(tu.code)},
      {"--trw-number", text(trw.number)},
      {"--trw-code", text(trw.code)},
      {"--trw-host", text(trw.hostName)},
      {"--trw-uic", text(trw.uicCode)},
      {"--trw-preamble", text(trw.preamble)},
  };
  const std::map<std::string, std::function<void()>> flags = {
      {"--once", [&options] { options.once = true; }},
      {"--help", [&options] { options.help = true; }},
      {"-h", [&options] { options.help = true; }},
      {"--version", [&options] { options.version = true; }},
      {"--quick", [&world] { quick(world); }},
      {"--silent", [&world] { world.modem.answers = false; }},
      {"--init-error", [&world] { world.modem.errorExceptReset = true; }},
      {"--nul-results", [&world] { world.modem.nulBeforeResults = true; }},
      {"--ignore-xoff", [&world] { forEachBureau(world, [](BureauSetup& b) { b.ignoreXoff = true; }); }},
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool inlineValue = false;
    std::size_t equals = name.find('=');
    // Splits at the first equals sign only, so "--noise=a=b" gives the value "a=b". An argument
    // without the two leading dashes is not split.
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      inlineValue = true;
    }
    auto flag = flags.find(name);
    // A flag written with a value, such as "--once=1", is not taken here. It is not in the other
    // table either, so it ends as an unknown option.
    if (flag != flags.end() && !inlineValue) {
      flag->second();
      continue;
    }
    auto setter = withValue.find(name);
    if (setter == withValue.end()) {
      error = "unknown option " + args[i];
      return 2;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return 2;
      }
      // The next argument is taken whatever it looks like: in "--noise --once" the noise becomes
      // "--once" and the flag is not set. Moving i on keeps the value from being read as an
      // option.
      value = args[++i];
    }
    if (!setter->second(value)) {
      error = "bad value for " + name + ": " + value;
      return 2;
    }
  }
  // Asking for the help or the version needs no link. The check waits until all arguments are read
  // because those flags may come last, and a bad argument gives 2 even beside "--help".
  if (!options.help && !options.version && options.link.empty()) {
    error = "--link PATH is required";
    return 2;
  }
  return 0;
}

}  // namespace burolink
