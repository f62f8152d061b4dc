#include "config/ConfigView.h"

#include <gtest/gtest.h>

#include "config/ConfigBytes.h"

namespace burolink {

namespace {

using namespace offsets;

TEST(ConfigView, TheDefaultsReadAsTheCallsSendThem) {
  ConfigView view = viewOf(defaultBytes().record());
  EXPECT_EQ(view.comPort, 2);
  EXPECT_EQ(view.irq, 0);
  // The dial string keeps its padding up to the field's end, as the dial has always sent it.
  EXPECT_EQ(view.dialPrefix, "ATDT" + std::string(21, ' '));
  EXPECT_EQ(view.resetString, "ATZ");
  EXPECT_FALSE(view.postScriptPrinter);
  EXPECT_TRUE(view.fieldEndBeep);
  EXPECT_EQ(view.equifax.phoneNumber, "1-800-555-0101" + std::string(11, ' '));
  EXPECT_EQ(view.transUnion.modemSpeed, 2400);
  EXPECT_EQ(view.trw.modemSpeed, 1200);
  EXPECT_EQ(view.trw.initString, "ATV1X4M1F4%C0\\N0");
  // No password yet: no bureau is listed.
  EXPECT_FALSE(view.equifax.listed());
  EXPECT_FALSE(view.transUnion.listed());
  EXPECT_FALSE(view.trw.listed());
}

// Each field as the file may hold it: padded, cut by a NUL, all blank, zero.
// The values fit the narrowest field (the 5-byte preamble); `text` pads the
// rest of each field with blanks, as the screens store it.
TEST(ConfigView, EachTextIsCutAtItsNulAndTrimmedWhereTheCallsTrimIt) {
  const std::string pad20(20, ' ');
  struct Case {
    const char* what;
    std::string stored;
    std::string trimmed;  // preamble, host name, UIC code, password, init and reset strings
    std::string cut;      // the 25-byte phone number and dial string, up to the NUL
  };
  const Case cases[] = {
      {"padded both sides", " A C ", "A C", " A C " + pad20},
      {"a NUL ends it", std::string("XY\0ZZ", 5), "XY", "XY"},
      {"blanks before a NUL", std::string(" Q \0W", 5), "Q", " Q "},
      {"all blank", "", "", "     " + pad20},
      {"all zero", std::string(5, '\0'), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigBytes b;
    b.text(preamble, 5, c.stored).text(hostName, 6, c.stored).text(uicCode, 9, c.stored);
    b.text(modemResetString, 20, c.stored).text(dialString, 25, c.stored);
    b.password(equifax, c.stored).init(transUnion, c.stored).phone(trw, c.stored);
    ConfigView view = viewOf(b.record());
    EXPECT_EQ(view.preamble, c.trimmed);
    EXPECT_EQ(view.hostName, c.trimmed);
    EXPECT_EQ(view.uicCode, c.trimmed);
    EXPECT_EQ(view.resetString, c.trimmed);
    EXPECT_EQ(view.equifax.password, c.trimmed);
    EXPECT_EQ(view.equifax.listed(), !c.trimmed.empty());
    EXPECT_EQ(view.transUnion.initString, c.trimmed);
    EXPECT_EQ(view.dialPrefix, c.cut);
    EXPECT_EQ(view.trw.phoneNumber, c.cut);
  }
}

TEST(ConfigView, OnlyTheFilesYesIsYes) {
  for (int value : {1, -2, 0, 2, -1}) {
    SCOPED_TRACE(value);
    ConfigBytes b;
    b.int16(postScriptPrinter, value).int16(fieldEndBeep, value);
    ConfigView view = viewOf(b.record());
    EXPECT_EQ(view.postScriptPrinter, value == 1);
    EXPECT_EQ(view.fieldEndBeep, value == 1);
  }
}

TEST(ConfigView, NumbersAreTheFilesLittleEndianValues) {
  ConfigBytes b;
  b.int16(comPort, 4).int16(irq, 11).speed(equifax, 115200).speed(transUnion, 300).speed(trw, 57600);
  ConfigView view = viewOf(b.record());
  EXPECT_EQ(view.comPort, 4);
  EXPECT_EQ(view.irq, 11);
  EXPECT_EQ(view.equifax.modemSpeed, 115200);
  EXPECT_EQ(view.transUnion.modemSpeed, 300);
  EXPECT_EQ(view.trw.modemSpeed, 57600);
}

}  // namespace

}  // namespace burolink
