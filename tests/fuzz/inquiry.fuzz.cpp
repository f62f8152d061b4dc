// The six inquiry builders over arbitrary records: pure (the same record
// twice gives the same text, the record is left as it was) and within the
// longest inquiry each bureau takes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "customer/CustomerRecord.h"
#include "fuzz/FuzzRig.h"
#include "inquiry/Inquiry.h"

namespace burolink {

namespace {

struct Builder {
  const char* name;
  std::string (*build)(const CustomerRecord&);
  std::size_t longest;
};

const Builder builders[] = {
    {"buildEquifaxInquiry", buildEquifaxInquiry, 240},
    {"buildEquifaxSsnSearch", buildEquifaxSsnSearch, 240},
    {"buildTrwInquiry", buildTrwInquiry, 237},
    {"buildTrwSsnSearch", buildTrwSsnSearch, 237},
    {"buildTransUnionInquiry", buildTransUnionInquiry, 235},
    {"buildTransUnionSsnSearch", buildTransUnionSsnSearch, 235},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte says whether the numbers stay in what the form can store
  // (nine-digit numbers, six-digit dates); the length bound holds there.
  bool formNumbers = data[0] % 2 == 0;
  CustomerRecord record{};
  std::memcpy(&record, data + 1, std::min(size - 1, sizeof record));
  if (formNumbers) {
    auto clamp = [](std::int32_t v, std::int64_t limit) {
      std::int64_t x = v;
      if (x < 0) x = -x;
      return static_cast<std::int32_t>(x % limit);
    };
    record.ssn = clamp(record.ssn, 1000000000);
    record.spouseSsn = clamp(record.spouseSsn, 1000000000);
    record.birthDate = clamp(record.birthDate, 1000000);
  }
  CustomerRecord before = record;
  for (const Builder& b : builders) {
    std::string first = b.build(record);
    std::string second = b.build(record);
    if (first != second) fuzzFailure(std::string(b.name) + " gave two texts for one record");
    if (std::memcmp(&before, &record, sizeof record) != 0) fuzzFailure(std::string(b.name) + " changed the record");
    if (formNumbers && first.size() > b.longest) {
      fuzzFailure(std::string(b.name) + " longer than " + std::to_string(b.longest) + ": " +
                  std::to_string(first.size()));
    }
  }
  return 0;
}

}  // namespace burolink
