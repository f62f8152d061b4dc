#include "journal/CallJournal.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace burolink {

namespace {

using nlohmann::json;

// Characters, not bytes: names from the form may hold letters that take two
// or three bytes in UTF-8.
std::size_t widthOf(const std::string& text) {
  std::size_t width = 0;
  for (char c : text) {
    // Continuation bytes in UTF-8 have the top bits 10 and are skipped. For "é", bytes C3 A9, C3
    // counts and A9 doesn't, so the width is 1.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
  }
  return width;
}

// Keeps the seconds readable in the journal: tenths are all a person needs.
double tenths(double seconds) { return static_cast<double>(static_cast<long>(seconds * 10 + 0.5)) / 10; }

// An absent or null field leaves the default from CallRecord in place; one of the wrong type
// throws, which parseJournalLine catches.
template <typename T>
void take(const json& object, const char* name, T& field) {
  auto it = object.find(name);
  if (it != object.end() && !it->is_null()) field = it->get<T>();
}

// A column is as wide as its widest cell, unless the fitted table cut it.
std::string leftAligned(const std::string& text, std::size_t width) {
  // The comparison also guards the subtraction, which is unsigned and would wrap to a huge padding
  // if the text were wider than the column.
  std::size_t used = widthOf(text);
  return used >= width ? text : text + std::string(width - used, ' ');
}

std::string rightAligned(const std::string& text, std::size_t width) {
  std::size_t used = widthOf(text);
  return used >= width ? text : std::string(width - used, ' ') + text;
}

}  // namespace

std::string journalLine(const CallRecord& record) {
  // Field order is the order a person reads the line in.
  nlohmann::ordered_json line = nlohmann::ordered_json::object();
  line["time"] = record.time;
  line["user"] = record.user;
  line["initials"] = record.initials;
  line["bureau"] = record.bureau;
  line["reportType"] = record.reportType;
  line["applicant"] = record.applicant;
  line["ssn"] = record.ssn;
  line["port"] = record.port;
  line["device"] = record.device;
  line["dialTries"] = record.dialTries;
  line["result"] = record.result;
  line["bytes"] = record.bytes;
  line["seconds"] = tenths(record.seconds);
  line["kept"] = record.kept;
  line["incomplete"] = record.incomplete;
  // Bytes from the form that are not UTF-8 (code page 437 letters) are
  // replaced rather than making the line unreadable to every JSON reader.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool parseJournalLine(const std::string& line, CallRecord& record) {
  // With exceptions turned off here, broken JSON comes back as a discarded value, which the next
  // test catches. The "bureau" field is what tells a journal record from other JSON objects.
  json object = json::parse(line, nullptr, false);
  if (object.is_discarded() || !object.is_object() || !object.contains("bureau")) return false;
  try {
    // Clears what the caller's record held, so no field survives from an earlier line. After a
    // false return from the catch below, the record may be partly filled and must not be used.
    record = CallRecord{};
    take(object, "time", record.time);
    take(object, "user", record.user);
    take(object, "initials", record.initials);
    take(object, "bureau", record.bureau);
    take(object, "reportType", record.reportType);
    take(object, "applicant", record.applicant);
    take(object, "ssn", record.ssn);
    take(object, "port", record.port);
    take(object, "device", record.device);
    take(object, "dialTries", record.dialTries);
    take(object, "result", record.result);
    take(object, "bytes", record.bytes);
    take(object, "seconds", record.seconds);
    take(object, "kept", record.kept);
    take(object, "incomplete", record.incomplete);
  } catch (const json::exception&) {
    return false;  // a field of the wrong type: not one of ours
  }
  return true;
}

std::string systemLogText(const CallRecord& record) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", record.seconds);
  return "call user=" + record.user + " bureau=\"" + record.bureau +
         "\" type=" + std::to_string(record.reportType) + " result=\"" + record.result +
         "\" bytes=" + std::to_string(record.bytes) + " seconds=" + seconds +
         (record.incomplete ? " incomplete" : "");
}

std::string maskedSsn(long ssn) {
  if (ssn <= 0) return {};
  char digits[8];
  // Leading zeros are kept: a number ending in 0045 leaves 45 as the remainder and prints as
  // "0045".
  std::snprintf(digits, sizeof digits, "%04ld", ssn % 10000);
  return std::string("***-**-") + digits;
}

void JournalTail::takeLine(const char* start, std::size_t length) {
  std::string line(start, length);
  for (auto piece = pieces_.rbegin(); piece != pieces_.rend(); ++piece) line += *piece;
  pieces_.clear();
  CallRecord record;
  if (parseJournalLine(line, record)) newestFirst_.push_back(std::move(record));
}

bool JournalTail::feedBefore(const char* data, std::size_t length) {
  std::size_t end = length;
  while (wanted()) {
    std::size_t newline = end;
    while (newline > 0 && data[newline - 1] != '\n') --newline;
    if (newline == 0) {
      pieces_.emplace_back(data, end);  // the line began in an earlier block
      return true;
    }
    takeLine(data + newline, end - newline);
    end = newline - 1;
  }
  return false;
}

std::vector<CallRecord> JournalTail::finish() {
  if (wanted() && !pieces_.empty()) takeLine("", 0);  // the journal's first line
  pieces_.clear();
  return std::vector<CallRecord>(newestFirst_.rbegin(), newestFirst_.rend());
}

namespace {

// How a cell too long for its column is cut: its end, its start or its middle
// goes, and a "~" stands where it went.
enum class Cut { none, end, start, middle };

// The first `count` characters (not bytes) of text.
std::string firstCharacters(const std::string& text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen++ == count) return text.substr(0, i);
  }
  return text;
}

std::string lastCharacters(const std::string& text, std::size_t count) {
  std::size_t width = widthOf(text);
  if (count >= width) return text;
  std::string head = firstCharacters(text, width - count);
  return text.substr(head.size());
}

std::string cutTo(const std::string& text, std::size_t width, Cut cut) {
  if (cut == Cut::none || widthOf(text) <= width) return text;
  if (width == 0) return {};
  std::size_t kept = width - 1;
  switch (cut) {
    case Cut::end: return firstCharacters(text, kept) + "~";
    case Cut::start: return "~" + lastCharacters(text, kept);
    case Cut::middle: return firstCharacters(text, kept - kept / 2) + "~" + lastCharacters(text, kept / 2);
    case Cut::none: break;
  }
  return text;
}

// "1996-05-03 10:00" of "1996-05-03T10:00:00-05:00": the minute is enough
// to find a call.
std::string toTheMinute(const std::string& time) {
  if (time.size() >= 16 && time[10] == 'T') return time.substr(0, 10) + " " + time.substr(11, 5);
  return time;
}

struct Column {
  const char* title;
  bool right;
  std::string (*cell)(const CallRecord&);
  bool wide;              // in the wide table
  bool fitted;            // in the table within 80 columns
  Cut cut;                // how it is cut to fit
  std::size_t preferred;  // cut down to this first, then to the least
  std::size_t least;
  int yields;             // in which turn it is cut below preferred: 1 first, 0 never
};

std::string seconds(const CallRecord& r) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", r.seconds);
  return text;
}

const Column columns[] = {
    {"TIME", false, [](const CallRecord& r) { return r.time; }, true, false, Cut::none, 0, 0, 0},
    {"TIME", false, [](const CallRecord& r) { return toTheMinute(r.time); }, false, true, Cut::end, 16, 16, 0},
    {"USER", false, [](const CallRecord& r) { return r.user; }, true, true, Cut::end, 8, 8, 0},
    {"INIT", false, [](const CallRecord& r) { return r.initials; }, true, false, Cut::none, 0, 0, 0},
    {"BUREAU", false, [](const CallRecord& r) { return r.bureau; }, true, true, Cut::end, 11, 11, 0},
    {"TYPE", true, [](const CallRecord& r) { return std::to_string(r.reportType); }, true, false, Cut::none, 0, 0,
     0},
    {"APPLICANT", false, [](const CallRecord& r) { return r.applicant; }, true, true, Cut::end, 14, 9, 2},
    {"SSN", false, [](const CallRecord& r) { return r.ssn; }, true, false, Cut::none, 0, 0, 0},
    {"PORT", false, [](const CallRecord& r) { return r.port; }, true, false, Cut::none, 0, 0, 0},
    {"DEVICE", false, [](const CallRecord& r) { return r.device; }, true, true, Cut::start, 10, 6, 1},
    {"DIALS", true, [](const CallRecord& r) { return std::to_string(r.dialTries); }, true, false, Cut::none, 0, 0,
     0},
    {"RESULT", false, [](const CallRecord& r) { return r.result; }, true, true, Cut::middle, 24, 11, 2},
    {"BYTES", true, [](const CallRecord& r) { return std::to_string(r.bytes); }, true, true, Cut::none, 0, 0,
     0},
    {"SECONDS", true, seconds, true, false, Cut::none, 0, 0, 0},
    {"KEPT", false, [](const CallRecord& r) { return r.kept + (r.incomplete ? " (incomplete)" : ""); }, true,
     false, Cut::none, 0, 0, 0},
};

}  // namespace

std::string journalTable(const std::vector<CallRecord>& records, JournalLayout layout) {
  std::vector<const Column*> shown;
  for (const Column& column : columns)
    if (layout == JournalLayout::wide ? column.wide : column.fitted) shown.push_back(&column);
  std::vector<std::size_t> widths;
  for (const Column* column : shown) {
    std::size_t width = widthOf(column->title);
    for (const CallRecord& record : records) width = std::max(width, widthOf(column->cell(record)));
    widths.push_back(width);
  }
  if (layout == JournalLayout::fitted) {
    std::size_t total = 2 * (shown.size() - 1);
    for (std::size_t width : widths) total += width;
    // One character at a time from the column furthest above its floor:
    // first every column down to its preferred width, then the device to
    // its least, then the applicant and the result to theirs.
    for (int turn = 0; turn <= 2; ++turn) {
      while (total > fittedJournalWidth) {
        std::size_t pick = shown.size();
        std::size_t most = 0;
        for (std::size_t c = 0; c < shown.size(); ++c) {
          const Column& column = *shown[c];
          if (column.cut == Cut::none) continue;
          bool toLeast = column.yields > 0 && column.yields <= turn;
          std::size_t floor = std::max(toLeast ? column.least : column.preferred, widthOf(column.title));
          if (widths[c] > floor && widths[c] - floor > most) most = widths[c] - floor, pick = c;
        }
        if (pick == shown.size()) break;
        --widths[pick];
        --total;
      }
    }
  }
  auto row = [&](auto cellOf) {
    std::string line;
    for (std::size_t c = 0; c < shown.size(); ++c) {
      std::string text = cutTo(cellOf(c), widths[c], shown[c]->cut);
      bool last = c + 1 == shown.size();
      if (shown[c]->right) {
        line += rightAligned(text, widths[c]);
      } else {
        line += last ? text : leftAligned(text, widths[c]);
      }
      if (!last) line += "  ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + "\n";
  };
  std::string table = row([&](std::size_t c) { return std::string(shown[c]->title); });
  for (const CallRecord& record : records) {
    table += row([&](std::size_t c) { return shown[c]->cell(record); });
  }
  return table;
}

}  // namespace burolink
