#include "bureau/BureauProfile.h"

#include <gtest/gtest.h>

#include "config/ConfigRecord.h"
#include "config/ConfigView.h"

namespace burolink {
namespace {

// A profile or a block taken for another bureau's would call one bureau
// with another's code and rules.
TEST(BureauProfile, EachBureauHasItsOwnProfileAndBlock) {
  ConfigView config{};
  const BureauSettings* blocks[] = {&config.equifax, &config.transUnion, &config.trw};
  for (std::size_t i = 0; i < std::size(allBureaus); ++i) {
    Bureau bureau = allBureaus[i];
    SCOPED_TRACE(bureauName(bureau));
    EXPECT_EQ(profileOf(bureau).bureau, bureau);
    EXPECT_EQ(&bureauSettings(config, bureau), blocks[i]);
  }
}

// The skeleton pulls the report once the sign-on's steps are done: each
// sign-on must end on the ready prompt, and wait for it only there.
TEST(BureauProfile, EverySignOnEndsOnItsOneReadyWait) {
  for (Bureau bureau : allBureaus) {
    SCOPED_TRACE(bureauName(bureau));
    const BureauProfile& profile = profileOf(bureau);
    ASSERT_FALSE(profile.signOn.empty());
    int readyWaits = 0;
    for (const SignOnStep& step : profile.signOn) {
      if (step.action == SignOnAction::waitForReady) ++readyWaits;
    }
    EXPECT_EQ(readyWaits, 1);
    EXPECT_EQ(profile.signOn.back().action, SignOnAction::waitForReady);
  }
}

}  // namespace
}  // namespace burolink
