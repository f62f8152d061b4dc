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
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
  }
  return width;
}

// Keeps the seconds readable in the journal: tenths are all a person needs.
double tenths(double seconds) { return static_cast<double>(static_cast<long>(seconds * 10 + 0.5)) / 10; }

template <typename T>
void take(const json& object, const char* name, T& field) {
  auto it = object.find(name);
  if (it != object.end() && !it->is_null()) field = it->get<T>();
}

// Cells are never cut: every column is as wide as its widest cell.
std::string leftAligned(const std::string& text, std::size_t width) {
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
  json object = json::parse(line, nullptr, false);
  if (object.is_discarded() || !object.is_object() || !object.contains("bureau")) return false;
  try {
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

std::string journalTable(const std::vector<CallRecord>& records) {
  struct Column {
    const char* title;
    bool right;
    std::string (*cell)(const CallRecord&);
  };
  static const Column columns[] = {
      {"TIME", false, [](const CallRecord& r) { return r.time; }},
      {"USER", false, [](const CallRecord& r) { return r.user; }},
      {"INIT", false, [](const CallRecord& r) { return r.initials; }},
      {"BUREAU", false, [](const CallRecord& r) { return r.bureau; }},
      {"TYPE", true, [](const CallRecord& r) { return std::to_string(r.reportType); }},
      {"APPLICANT", false, [](const CallRecord& r) { return r.applicant; }},
      {"SSN", false, [](const CallRecord& r) { return r.ssn; }},
      {"PORT", false, [](const CallRecord& r) { return r.port; }},
      {"RESULT", false, [](const CallRecord& r) { return r.result; }},
      {"BYTES", true, [](const CallRecord& r) { return std::to_string(r.bytes); }},
      {"SECONDS", true,
       [](const CallRecord& r) {
         char text[32];
         std::snprintf(text, sizeof text, "%.1f", r.seconds);
         return std::string(text);
       }},
      {"KEPT", false,
       [](const CallRecord& r) { return r.kept + (r.incomplete ? " (incomplete)" : ""); }},
  };
  constexpr std::size_t columnCount = sizeof columns / sizeof columns[0];
  std::size_t widths[columnCount];
  for (std::size_t c = 0; c < columnCount; ++c) {
    widths[c] = widthOf(columns[c].title);
    for (const CallRecord& record : records) widths[c] = std::max(widths[c], widthOf(columns[c].cell(record)));
  }
  auto row = [&](auto cellOf) {
    std::string line;
    for (std::size_t c = 0; c < columnCount; ++c) {
      std::string text = cellOf(c);
      bool last = c + 1 == columnCount;
      if (columns[c].right) {
        line += rightAligned(text, widths[c]);
      } else {
        line += last ? text : leftAligned(text, widths[c]);
      }
      if (!last) line += "  ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + "\n";
  };
  std::string table = row([&](std::size_t c) { return std::string(columns[c].title); });
  for (const CallRecord& record : records) {
    table += row([&](std::size_t c) { return columns[c].cell(record); });
  }
  return table;
}

}  // namespace burolink
