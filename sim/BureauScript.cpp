/*
 * Plays the services' half of three dial-in dialogues: it supplies the prompts, judges the
 * caller's lines and builds the bytes of the report. judgeLine picks a judge by bureau and step;
 * the judge notes in the BureauLog what it read and returns a verdict with the next prompt or a
 * refusal. Nothing is remembered here between calls, so the caller must keep the step, raise it
 * only after an accepted line, and fetch reportStream once a verdict has startsReport set.
 */
#include "BureauScript.h"

#include <string>

#include "system/Ascii.h"

namespace burolink {

namespace {

// A text shorter than the head simply compares unequal, since compare cuts the range at the end of
// the text.
bool startsWith(const std::string& text, const std::string& head) {
  return text.compare(0, head.size(), head) == 0;
}

// The size test has to come first: the unsigned subtraction would wrap for a shorter text and
// compare would throw out_of_range.
bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

LineVerdict accept(const std::string& reply, bool startsReport = false) {
  return LineVerdict{true, startsReport, reply};
}

// Refusals are counted here and nowhere else in the judges, so a judge that built its own refusing
// verdict would leave the count short.
LineVerdict refuse(BureauLog& log, const std::string& reply) {
  ++log.refusals;
  return LineVerdict{false, false, reply};
}

// code,initials,letters.
LineVerdict judgeEquifaxSignOn(const BureauSetup& setup, BureauLog& log, const std::string& line) {
  // Noted before any check, so the log shows a refused line too.
  log.signOnLine = line;
  if (!endsWith(line, ".")) return refuse(log, "\r\nSIGN ON FORMAT ERROR\r\n");
  std::string body = line.substr(0, line.size() - 1);
  std::size_t first = body.find(',');
  // For "ABC,JQ,DF." the commas are at 3 and 6, giving code "ABC" and letters "DF". A missing
  // first comma carries npos into second, so one test covers both.
  std::size_t second = first == std::string::npos ? first : body.find(',', first + 1);
  // Exactly two commas pass; a third one is a format error. The initials between them are not
  // checked.
  if (second == std::string::npos || body.find(',', second + 1) != std::string::npos) {
    return refuse(log, "\r\nSIGN ON FORMAT ERROR\r\n");
  }
  std::string code = body.substr(0, first);
  std::string letters = body.substr(second + 1);
  if (code != setup.code) return refuse(log, "\r\nINVALID MEMBER NUMBER OR SECURITY CODE\r\n");
  if (letters != "F" && letters != "DF" && letters != "EF") {
    return refuse(log, "\r\nINVALID REPORT TYPE\r\n");
  }
  log.reportLetters = letters;
  log.signedOn = true;
  return accept("\r\nPROCEED\r\n");
}

// Only the opening and the closing period are checked. Whether the caller signed on is not asked;
// the order of steps sees to that.
LineVerdict judgeEquifaxInquiry(BureauLog& log, const std::string& line) {
  log.inquiry = line;
  bool known = startsWith(line, "N-") || startsWith(line, "J-") || startsWith(line, "DTEC-");
  if (!known || !endsWith(line, ".")) return refuse(log, "\r\nINQUIRY FORMAT ERROR\r\n");
  return accept("", true);
}

// S code,T,H
LineVerdict judgeTransUnionSignOn(const BureauSetup& setup, BureauLog& log,
                                  const std::string& line) {
  log.signOnLine = line;
  if (!startsWith(line, "S ") || !endsWith(line, ",T,H")) {
    return refuse(log, "\r\nSIGN ON FORMAT ERROR\r\n");
  }
  // The 6 is "S " plus ",T,H": "S 1234,T,H" has 10 characters, which leaves 4 for the code. The
  // two checks above cannot overlap, so the length is at least 6 and the subtraction cannot wrap.
  std::string code = line.substr(2, line.size() - 6);
  if (code != setup.code) return refuse(log, "\r\nINVALID SUBSCRIBER CODE\r\n");
  log.signedOn = true;
  return accept("GO\r\n");
}

LineVerdict judgeTransUnionInquiry(BureauLog& log, const std::string& line) {
  log.inquiry = line;
  bool known = startsWith(line, "I ") || startsWith(line, "A ") || startsWith(line, "TRCE ");
  if (!known) return refuse(log, "\r\nINQUIRY FORMAT ERROR\r\n");
  return accept("", true);
}

// preamble, blank, initials and letter, blank, code, blank, inquiry, suffix.
LineVerdict judgeTrwInquiryLine(const BureauSetup& setup, BureauLog& log,
                                const std::string& line) {
  log.signOnLine = line;
  std::size_t first = line.find(' ');
  std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
  std::size_t third = second == std::string::npos ? second : line.find(' ', second + 1);
  // Three blanks are required; later ones belong to the inquiry. "PRE1 JQS 1234 SMITH JOHN" has
  // them at 4, 8 and 13, giving "PRE1", "JQS", "1234" and "SMITH JOHN".
  if (third == std::string::npos) return refuse(log, "\r\nINQUIRY FORMAT ERROR\r\n");
  std::string preamble = line.substr(0, first);
  std::string initialsAndLetter = line.substr(first + 1, second - first - 1);
  std::string code = line.substr(second + 1, third - second - 1);
  std::string rest = line.substr(third + 1);
  // An empty preamble in the set-up accepts whatever the caller sends.
  if (!setup.preamble.empty() && preamble != setup.preamble) {
    return refuse(log, "\r\nINVALID PREAMBLE\r\n");
  }
  if (code != setup.code) return refuse(log, "\r\nINVALID SUBSCRIBER CODE\r\n");
  // Two blanks in a row make this part empty, and back() on an empty string is undefined; the
  // blank used instead is refused just below.
  char letter = initialsAndLetter.empty() ? ' ' : initialsAndLetter.back();
  if (letter != 'S' && letter != 'H') return refuse(log, "\r\nINVALID REPORT TYPE\r\n");
  log.reportLetters = std::string(1, letter);
  log.signedOn = true;
  // The log outlives the line, so a suffix from an earlier inquiry must be cleared. A suffix found
  // is cut from the inquiry and kept apart: "SMITH,T-35" is logged as "SMITH" and ",T-35".
  log.typeSuffix.clear();
  for (const char* suffix : {",K-PH", ",T-35"}) {
    if (endsWith(rest, suffix)) {
      log.typeSuffix = suffix;
      rest.resize(rest.size() - log.typeSuffix.size());
    }
  }
  log.inquiry = rest;
  if (rest.empty()) return refuse(log, "\r\nINQUIRY FORMAT ERROR\r\n");
  return accept("", true);
}

// An empty expected value accepts any answer. A right answer only leads to the next prompt; it
// does not sign the caller on.
LineVerdict judgeTrwAnswer(const std::string& expected, const std::string& line,
                           BureauLog& log, const std::string& next, const std::string& refusal) {
  if (!expected.empty() && line != expected) return refuse(log, refusal);
  return accept(next);
}

}  // namespace

std::string firstPrompt(Bureau kind) {
  switch (kind) {
    case Bureau::equifax:
      return "\r\nEQUIFAX CREDIT INFORMATION SERVICES\r\nPLEASE SIGN-ON\r\n";
    case Bureau::trw: return "\r\nTRW INFORMATION SERVICES\r\nName:";
    case Bureau::transUnion: return "\r\nTRANS UNION CREDIT INFORMATION\r\nGO-";
  }
  return "";
}

// Step 0 would get DC3 here, but the receiver deals with the wake-up before it asks for a line
// end.
int lineEnd(Bureau kind, int step) {
  if (kind == Bureau::trw && (step == 1 || step == 2)) return 13;
  return ascii::dc3;
}

int lineSteps(Bureau kind) { return kind == Bureau::trw ? 3 : 2; }

// Any step other than those tested falls to the bureau's last judge, the one that can start the
// report.
LineVerdict judgeLine(const BureauSetup& setup, BureauLog& log, int step, const std::string& line) {
  switch (setup.kind) {
    case Bureau::equifax:
      return step == 1 ? judgeEquifaxSignOn(setup, log, line) : judgeEquifaxInquiry(log, line);
    case Bureau::transUnion:
      return step == 1 ? judgeTransUnionSignOn(setup, log, line) : judgeTransUnionInquiry(log, line);
    case Bureau::trw:
      if (step == 1) {
        return judgeTrwAnswer(setup.hostName, line, log, "\r\nUIC:", "\r\nINVALID HOST NAME\r\n");
      }
      if (step == 2) {
        return judgeTrwAnswer(setup.uicCode, line, log, "\f", "\r\nINVALID UIC\r\n");
      }
      return judgeTrwInquiryLine(setup, log, line);
  }
  return LineVerdict{};
}

std::string reportStream(const BureauSetup& setup) {
  std::string body = setup.report.empty() ? sampleReport(setup.kind) : setup.report;
  std::string stream;
  // The sixteenth is spare room for inserted faults; with more of them the string just grows.
  stream.reserve(body.size() + body.size() / 16 + 64);
  stream += setup.noise;
  long count = 0;
  // n counts body bytes only, so inserted bytes do not shift later faults: nulEvery 3 turns
  // "ABCDEFG" into ABC, NUL, DEF, NUL, G. A noCarrierTextAfter beyond the body's length inserts
  // nothing.
  auto faultsAfter = [&](long n) {
    if (setup.nulEvery > 0 && n % setup.nulEvery == 0) stream += '\0';
    if (setup.formFeedEvery > 0 && n % setup.formFeedEvery == 0) stream += '\f';
    if (n == setup.noCarrierTextAfter) stream += "\r\nNO CARRIER\r\n";
  };
  // The count passed to faultsAfter starts at 1, so text due before the first body byte has to be
  // added here.
  if (setup.noCarrierTextAfter == 0) stream += "\r\nNO CARRIER\r\n";
  bool faults = setup.nulEvery > 0 || setup.formFeedEvery > 0 || setup.noCarrierTextAfter > 0;
  if (!faults) {
    stream += body;
  } else {
    for (char c : body) {
      stream += c;
      faultsAfter(++count);
    }
  }
  // Added after the loop, so no fault can split the marker.
  stream += endMarker(setup.kind);
  // A trailer in the set-up replaces the bureau's usual one; Trans Union has no usual one.
  if (!setup.trailer.empty()) {
    stream += setup.trailer;
  } else if (setup.kind == Bureau::trw) {
    stream += "TRANSMISSION COMPLETE\r\n";
  } else if (setup.kind == Bureau::equifax) {
    stream += "\r\n";
  }
  return stream;
}

}  // namespace burolink
