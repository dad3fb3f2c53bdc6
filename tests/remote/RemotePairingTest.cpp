// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemotePairing.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kalivue {
namespace {

using namespace std::chrono_literals;
using Outcome = RemotePairing::Outcome;

class PairingTest : public ::testing::Test {
 protected:
  PairingTest() {
    // Registered before any test asks for a code, so told holds the codes from the very first one.
    pairing.OnNewCode([this](const std::string& code) { told.push_back(code); });
  }

  // Moved by hand; the pairing reads it through the lambda, so minutes pass without waiting.
  std::chrono::steady_clock::time_point now{1h};
  RemotePairing pairing{[this] { return now; }};
  std::vector<std::string> told;
};

TEST_F(PairingTest, CodesAreUnambiguousAndNewOnesAreTold) {
  const std::string code = pairing.CurrentCode();
  ASSERT_EQ(code.size(), RemotePairing::kCodeLength);
  for (const char c : code) EXPECT_NE(RemotePairing::kAlphabet.find(c), std::string_view::npos) << code;
  EXPECT_EQ(pairing.CurrentCode(), code);
  EXPECT_EQ(told, std::vector<std::string>{code});
}

TEST_F(PairingTest, ACodeIsGoodOnceAndForFiveMinutes) {
  std::string code = pairing.CurrentCode();
  now += 4min + 59s;
  EXPECT_EQ(pairing.TryPair(code).outcome, Outcome::Paired);
  // Used: the next one is ready and told at once.
  ASSERT_EQ(told.size(), 2u);
  EXPECT_NE(told.back(), code);
  EXPECT_EQ(pairing.TryPair(code).outcome, Outcome::Refused);

  // Gets past the wait that the refused code started; otherwise the next try would be Slowed, not
  // Refused. The new code has been ready since the pairing, so after the five minutes it is 5 min
  // 10 s old.
  now += 10s;
  code = pairing.CurrentCode();
  now += 5min;
  EXPECT_EQ(pairing.TryPair(code).outcome, Outcome::Refused);
  EXPECT_NE(pairing.CurrentCode(), code);
}

TEST_F(PairingTest, CodesAreTakenAsPeopleTypeThem) {
  std::string typed = pairing.CurrentCode();
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Typed in lower case and in two groups: ABCD2345 would arrive as "abcd - 2345".
  typed.insert(4, " - ");
  EXPECT_EQ(pairing.TryPair(typed).outcome, Outcome::Paired);
}

TEST_F(PairingTest, EachFailureDoublesTheWaitUpToAMinuteAndASuccessEndsIt) {
  const std::string code = pairing.CurrentCode();
  // The wait doubles from 1 to 32, and the next would be 64 but stops at 60. The waits add up to
  // 183 seconds, less than a code's five minutes.
  for (const int wait : {1, 2, 4, 8, 16, 32, 60, 60}) {
    EXPECT_EQ(pairing.TryPair("WRONG").outcome, Outcome::Refused);
    // Tries made during a wait do not lengthen it: the next wrong code is Refused on time and the
    // wait doubles just once.
    const RemotePairing::Attempt slowed = pairing.TryPair(code);
    EXPECT_EQ(slowed.outcome, Outcome::Slowed) << wait;
    EXPECT_EQ(slowed.retryAfter, std::chrono::seconds(wait));
    // Even the right code waits its turn.
    now += std::chrono::seconds(wait) - 1ms;
    EXPECT_EQ(pairing.TryPair(code).outcome, Outcome::Slowed) << wait;
    // One millisecond is left, and it is rounded up to a whole second.
    EXPECT_EQ(pairing.TryPair(code).retryAfter, 1s);
    now += 1ms;
  }
  EXPECT_EQ(pairing.TryPair(pairing.CurrentCode()).outcome, Outcome::Paired);
  // A success resets the count, so the next failure costs one second again, not sixty.
  EXPECT_EQ(pairing.TryPair("WRONG").outcome, Outcome::Refused);
  EXPECT_EQ(pairing.TryPair("WRONG").retryAfter, 1s);
}

}  // namespace
}  // namespace kalivue
