#pragma once
// The 624-byte record of "BUROLINK.cfg", laid out byte for byte as the file
// holds it: little-endian integers, blank-padded text, reserved areas kept.
#include <bit>
#include <cstdint>

namespace burolink {

static_assert(std::endian::native == std::endian::little,
              "the record is read and written as little-endian bytes");

#pragma pack(push, 1)
struct BureauBlock {
  char phoneNumber[25];
  char password[24];
  std::int32_t modemSpeed;
  char modemInitString[35];
};

struct ConfigRecord {
  BureauBlock trw;
  BureauBlock transUnion;
  BureauBlock equifax;
  unsigned char reserved264[88];
  std::int16_t comPort;
  std::int16_t irq;
  unsigned char reserved356[39];
  char dialString[25];
  unsigned char reserved420[4];
  char preamble[5];
  char hostName[6];
  char uicCode[9];
  std::int16_t postScriptPrinter;
  std::int16_t fieldEndBeep;
  char modemResetString[20];
  unsigned char reserved468[156];
};
#pragma pack(pop)

static_assert(sizeof(BureauBlock) == 88);
static_assert(sizeof(ConfigRecord) == 624);

// The file's yes and no for postScriptPrinter and fieldEndBeep. Any other
// value the file holds reads as no and is kept as it is until edited.
enum class FileFlag : std::int16_t { yes = 1, no = -2 };

constexpr std::int16_t fileFlag(bool on) { return static_cast<std::int16_t>(on ? FileFlag::yes : FileFlag::no); }
constexpr bool flagSet(std::int16_t flag) { return flag == static_cast<std::int16_t>(FileFlag::yes); }

constexpr const char* configFileName = "BUROLINK.cfg";

}  // namespace burolink
