/*
 * Checks the lookup from a name to a bureau against a table of spellings, some of which must find
 * nothing, and then that the name given for each bureau leads back to it.
 */
#include "inquiry/Bureau.h"

#include <gtest/gtest.h>

#include <optional>

namespace burolink {
namespace {

TEST(BureauNames, EveryFormOfANameFindsItsBureauAndNothingElseDoes) {
  struct Case {
    const char* name;
    std::optional<Bureau> bureau;
  };
  const Case cases[] = {
      {"Equifax", Bureau::equifax},         {"EQUIFAX", Bureau::equifax},
      {"eq", Bureau::equifax},              {"Trans Union", Bureau::transUnion},
      {"transunion", Bureau::transUnion},   {"TU", Bureau::transUnion},
      {"trw", Bureau::trw},                 {"TRW", Bureau::trw},
      {"", std::nullopt},                   {"acme", std::nullopt},
      {"trans", std::nullopt},              {"Equifax ", std::nullopt},
  };
  // The quotes make a trailing blank, as in "Equifax ", visible in a failure message.
  for (const Case& c : cases) EXPECT_EQ(bureauFromName(c.name), c.bureau) << '"' << c.name << '"';
  for (Bureau bureau : allBureaus) EXPECT_EQ(bureauFromName(bureauName(bureau)), bureau);
}

}  // namespace
}  // namespace burolink
