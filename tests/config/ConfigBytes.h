/*
 * Builds 624-byte configuration images as strings, field by field, for tests to compare with files
 * and records. The setters return the object so that calls can be chained, and record() and
 * recordBytes() convert between the string and a ConfigRecord.
 */
#pragma once
// The bytes of "BUROLINK.cfg" put together by hand from the record's offset
// table, so the tests never check the program's writer against itself.
#include <cstdint>
#include <cstring>
#include <string>

#include "config/ConfigRecord.h"

namespace burolink {

namespace offsets {
// Each bureau has a block of 88 bytes, and the fields on the next line count from its start: the
// Equifax password lies at 176 + 25 = 201. The offsets from comPort on count from the start of the
// record.
constexpr int trw = 0, transUnion = 88, equifax = 176;
constexpr int phoneNumber = 0, password = 25, modemSpeed = 49, modemInitString = 53;
constexpr int comPort = 352, irq = 354, dialString = 395, preamble = 424, hostName = 429,
              uicCode = 435, postScriptPrinter = 444, fieldEndBeep = 446, modemResetString = 448;
}  // namespace offsets

struct ConfigBytes {
  std::string bytes = std::string(624, '\0');

  // A short value is padded with blanks and a long one is cut at the width; offset + width must
  // stay within the 624 bytes.
  ConfigBytes& text(int offset, int width, const std::string& value) {
    for (int i = 0; i < width; ++i) {
      bytes[static_cast<std::size_t>(offset + i)] =
          i < static_cast<int>(value.size()) ? value[static_cast<std::size_t>(i)] : ' ';
    }
    return *this;
  }
  ConfigBytes& int16(int offset, int value) {
    // The low byte goes first, so -2 becomes 0xFFFE and is stored as FE FF.
    auto v = static_cast<std::uint16_t>(value);
    bytes[static_cast<std::size_t>(offset)] = static_cast<char>(v & 0xFF);
    bytes[static_cast<std::size_t>(offset + 1)] = static_cast<char>(v >> 8);
    return *this;
  }
  ConfigBytes& int32(int offset, long value) {
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
      bytes[static_cast<std::size_t>(offset + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return *this;
  }
  ConfigBytes& phone(int block, const std::string& v) { return text(block + offsets::phoneNumber, 25, v); }
  ConfigBytes& password(int block, const std::string& v) { return text(block + offsets::password, 24, v); }
  ConfigBytes& speed(int block, long v) { return int32(block + offsets::modemSpeed, v); }
  ConfigBytes& init(int block, const std::string& v) { return text(block + offsets::modemInitString, 35, v); }

  ConfigRecord record() const {
    ConfigRecord r;
    std::memcpy(&r, bytes.data(), sizeof r);
    return r;
  }
};

inline std::string recordBytes(const ConfigRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// The defaults of a new configuration.
inline ConfigBytes defaultBytes() {
  using namespace offsets;
  // Fields not set here, such as the passwords, stay zero bytes and not blanks.
  ConfigBytes b;
  b.int16(comPort, 2).int16(irq, 0).text(dialString, 25, "ATDT").text(modemResetString, 20, "ATZ");
  b.int16(postScriptPrinter, -2).int16(fieldEndBeep, 1);
  b.phone(trw, "1-800-555-0103").speed(trw, 1200).init(trw, "ATV1X4M1F4%C0\\N0");
  b.phone(transUnion, "1-800-555-0102").speed(transUnion, 2400).init(transUnion, "ATV1X4M1F5%C0\\N0");
  b.phone(equifax, "1-800-555-0101").speed(equifax, 2400).init(equifax, "ATV1X4M1F5%C0\\N0");
  return b;
}

// 624 bytes with no zero byte and no two neighbours alike, reserved areas included.
inline std::string patternBytes(std::size_t length = 624) {
  std::string bytes(length, '\0');
  // Values run from 1 to 251, and each byte depends only on its position, so a shorter pattern is
  // the beginning of a longer one.
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(1 + (i * 37) % 251);
  return bytes;
}

}  // namespace burolink
