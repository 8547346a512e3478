// The team say codec: character sets and scramble, quantisation and completion of
// coordinates, bit strings and their text, and reading hostile texts.
#include "perception/bitaudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "decision/agent.h"
#include "runtime/serverparam.h"
#include "worldmodel/worldmodel.h"

namespace {

// The characters the server carries in a say message (besides the blank, which the
// sets leave out).
bool ServerSayChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         std::strchr("().+-*/?<>_", c) != nullptr;
}

TEST(SayCharset, SetsAndPairsAreSound) {
  const std::string say = AudioDatamap::kSayChars;
  const std::string coach = AudioDatamap::kCoachChars;
  ASSERT_EQ(say.size(), 72u);
  ASSERT_EQ(coach.size(), 73u);
  EXPECT_EQ(std::set<char>(say.begin(), say.end()).size(), 72u);
  EXPECT_EQ(std::set<char>(coach.begin(), coach.end()).size(), 73u);
  for (char c : say) {
    EXPECT_TRUE(ServerSayChar(c)) << c;
    EXPECT_NE(c, ')');
  }
  for (char c : coach) EXPECT_TRUE(ServerSayChar(c)) << c;
  for (int v = 0; v < 72; ++v) EXPECT_EQ(AudioDatamap::SayCharValue(say[v]), v);
  EXPECT_EQ(AudioDatamap::SayCharValue('"'), 72);
  EXPECT_EQ(AudioDatamap::SayCharValue(' '), 72);
  std::set<char> paired;
  for (const auto& p : AudioDatamap::kSwapPairs) {
    EXPECT_NE(say.find(p[0]), std::string::npos) << p[0];
    EXPECT_NE(say.find(p[1]), std::string::npos) << p[1];
    EXPECT_TRUE(paired.insert(p[0]).second) << p[0];
    EXPECT_TRUE(paired.insert(p[1]).second) << p[1];
  }
  EXPECT_EQ(paired.size(), 22u);
}

TEST(SayCharset, ScrambleIsItsOwnInverse) {
  std::mt19937 rng(7);
  for (int len = 0; len <= 17; ++len) {
    for (int trial = 0; trial < 20; ++trial) {
      std::string text;
      for (int k = 0; k < len; ++k) text += AudioDatamap::kSayChars[rng() % 72];
      std::string scrambled = text;
      CParseBit::En_Decode(&scrambled[0]);
      for (char c : scrambled) EXPECT_GE(AudioDatamap::SayCharValue(c), 0);
      std::string back = scrambled;
      CParseBit::En_Decode(&back[0]);
      EXPECT_EQ(back, text);
    }
  }
  // One character: it stays first but is still exchanged.
  char one[2] = {AudioDatamap::kSwapPairs[0][0], '\0'};
  CParseBit::En_Decode(one);
  EXPECT_EQ(one[0], AudioDatamap::kSwapPairs[0][1]);
  // Two characters: swapped, then each exchanged.
  char two[3] = {AudioDatamap::kSwapPairs[1][0], 'e', '\0'};
  CParseBit::En_Decode(two);
  EXPECT_EQ(two[0], AudioDatamap::SwapPartner('e'));
  EXPECT_EQ(two[1], AudioDatamap::kSwapPairs[1][1]);
}

TEST(SayQuantisation, CodesAndAccuracy) {
  EXPECT_EQ(AudioDatamap::x_code(0.0f), 64);  // 63.5 away from zero
  EXPECT_EQ(AudioDatamap::x_code(-52.5f), 0);
  EXPECT_EQ(AudioDatamap::x_code(52.5f), 127);
  EXPECT_EQ(AudioDatamap::x_code(80.0f), 127);
  EXPECT_EQ(AudioDatamap::x_code(-80.0f), 0);
  EXPECT_EQ(AudioDatamap::y_code(0.0f), 32);  // 31.5 away from zero
  EXPECT_EQ(AudioDatamap::y_code(40.0f), 63);
  struct Case {
    float r;
    int A;
  };
  const Case cases[] = {{0.0f, 0}, {1.4f, 0}, {1.5f, 1}, {3.4f, 1}, {3.5f, 2},
                        {7.4f, 2}, {7.5f, 3}, {15.4f, 3}, {15.5f, 4}, {100.0f, 6}};
  for (const Case& c : cases) EXPECT_EQ(AudioDatamap::delta_2_accuracy(c.r), c.A) << c.r;
  const float noise[] = {1.5f, 4.0f, 6.0f, 6.0f};
  for (int A = 0; A < 4; ++A) EXPECT_FLOAT_EQ(AudioDatamap::Quantize_delta(A), noise[A]);
  EXPECT_EQ(AudioDatamap::Max_ref_delta(5), 15);
  EXPECT_EQ(CBitAuditory::VelSpeedCode(TVector<float>(2.7f, 0.0f)), 27);
  EXPECT_EQ(CBitAuditory::VelSpeedCode(TVector<float>(0.0f, -2.7f)), 27);
  EXPECT_EQ(CBitAuditory::VelSpeedCode(TVector<float>(3.3f, 0.0f)), 33 & 31);
  EXPECT_EQ(CBitAuditory::VelDirCode(TVector<float>(0.0f, -1.0f)), 45);
  EXPECT_EQ(CBitAuditory::VelDirCode(TVector<float>(1.0f, -0.0001f)), 59);
}

TEST(SayQuantisation, CompletionAgainstReference) {
  // x = 0 sends code 64, whose low 5 bits are 0; a reference at x = 2 (code 66) reads 64.
  EXPECT_EQ(AudioDatamap::x_code(0.0f) & 31, 0);
  EXPECT_NEAR(AudioDatamap::c2f_x(0, 0, 5, 2.0f), 0.41f, 0.005f);
  // With W = 5 a true code up to 15 codes from the reference's decodes right (16 is
  // ambiguous), further it is 32 codes off.
  for (int ref = 0; ref <= 127; ++ref) {
    for (int d = -15; d <= 15; ++d) {
      const int truth = ref + d;
      if (truth < 0 || truth > 127) continue;
      const float x = AudioDatamap::c2f_x(truth & 31, 0, 5, AudioDatamap::code_x(ref));
      EXPECT_EQ(AudioDatamap::x_code(x), truth) << ref << " " << d;
    }
  }
  const float truth = 20.0f, ref = 0.0f;  // 20 m is 24 codes
  const float x = AudioDatamap::c2f_x(AudioDatamap::x_code(truth) & 31, 0, 5, ref);
  EXPECT_EQ(std::abs(AudioDatamap::x_code(x) - AudioDatamap::x_code(truth)), 32);
  // A full code ignores the reference.
  EXPECT_NEAR(AudioDatamap::c2f_x(100, 0, 7, -50.0f), AudioDatamap::code_x(100), 1e-5f);
  // With accuracy 2, the two lowest bits are lost.
  EXPECT_EQ(AudioDatamap::x_code(AudioDatamap::c2f_x((70 & 31) >> 2, 2, 5, AudioDatamap::code_x(70))), 68);
  // A wrap below the lowest block or above the highest cannot hold the true code: the
  // reference's own block is the only reading.
  EXPECT_EQ(AudioDatamap::x_code(AudioDatamap::c2f_x(31, 0, 5, -52.5f)), 31);
  EXPECT_EQ(AudioDatamap::x_code(AudioDatamap::c2f_x(0, 0, 5, 52.5f)), 96);
  EXPECT_EQ(AudioDatamap::y_code(AudioDatamap::c2f_y(31, 0, 5, -34.0f)), 31);
  for (int c = 0; c < 64; ++c) {
    for (float ref : {-52.5f, -30.0f, 0.0f, 30.0f, 52.5f}) {
      const float x = AudioDatamap::c2f_x(c, 0, 6, ref);
      EXPECT_GE(x, -52.5f);
      EXPECT_LE(x, 52.5f);
    }
  }
}

class BitString : public ::testing::Test {
 protected:
  void TearDown() override { ServerParam::say_msg_size = 10; }
};

TEST_F(BitString, BitsAndText) {
  CParseBit b;
  EXPECT_EQ(CParseBit::GetMaxSayBits(), 60);
  EXPECT_TRUE(b.Add(5, 3));
  EXPECT_TRUE(b.Add(0x3FFFFFFF, 30));
  EXPECT_EQ(b.bits, 33);
  char text[32];
  EXPECT_EQ(b.TransferToChar(text, sizeof text), 6);  // the last character carries 3 bits
  CParseBit c;
  EXPECT_EQ(c.LoadFromChar(text), 6);
  int v = 0;
  EXPECT_TRUE(c.Get(v, 3));
  EXPECT_EQ(v, 5);
  EXPECT_TRUE(c.Get(v, 30));
  EXPECT_EQ(v, 0x3FFFFFFF);
  EXPECT_TRUE(c.Get(v, 3));  // the padding
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(c.Get(v, 1));
  // The capacity, with and without a reserve.
  EXPECT_FALSE(b.Add(0, 28));
  EXPECT_TRUE(b.Add(0, 20, 7));
  EXPECT_FALSE(b.Add(0, 1, 7));
  EXPECT_TRUE(b.Add(0, 7));
  EXPECT_EQ(b.bits, 60);
  EXPECT_FALSE(b.Add(0, 1));
}

TEST_F(BitString, LargeMessageSizeStaysInsideTheBuffer) {
  ServerParam::say_msg_size = 100000;
  EXPECT_EQ(CParseBit::GetMaxSayBits(), CParseBit::kMaxChars * 6);
  CParseBit b;
  int added = 0;
  while (b.Add(0xFFFFFFFFu, 32)) ++added;
  EXPECT_LE(b.bits, CParseBit::kMaxBits);
  EXPECT_EQ(added, CParseBit::kMaxChars * 6 / 32);
  std::string text(CParseBit::kMaxChars + 1, '\0');
  EXPECT_EQ(b.TransferToChar(&text[0], static_cast<int>(text.size())), (b.bits + 5) / 6);
  ServerParam::say_msg_size = -3;
  EXPECT_EQ(CParseBit::GetMaxSayBits(), 0);
}

TEST_F(BitString, HostileHeardTextsAreCutOrSkipped) {
  ServerParam::say_msg_size = 100000;
  CBitAuditory codec;
  const std::string texts[] = {
      "",
      "\"",
      std::string(5000, AudioDatamap::kSayChars[5]),
      std::string(5000, '\xff'),
      std::string(3000, 'T') + "\")",
      "))))((((",
  };
  for (const std::string& t : texts) codec.ProcessMsg(t.c_str(), 3, 100);
  EXPECT_EQ(codec.total.cut, 3);
  EXPECT_EQ(codec.total.messages, 6);
  EXPECT_EQ(codec.HearTime, 99);
  EXPECT_EQ(codec.SpeakerAt(99), 3);
}

TEST(SayParity, SpeakerAndCycle) {
  CBitAuditory codec;
  struct Case {
    int speaker, T;
    bool mine;
  };
  // Said in cycle T - 1: teammates when its parity is the speaker's.
  const Case cases[] = {{4, 101, true}, {4, 102, false}, {3, 101, false}, {3, 0, true}, {2, 0, false}};
  for (const Case& c : cases) {
    codec.ProcessMsg("", c.speaker, c.T);
    EXPECT_EQ(codec.MsgMine, c.mine) << c.speaker << " " << c.T;
  }
}

TEST(SayRings, StoppedClockShiftsSpeakersAndCoach) {
  CBitAuditory codec;
  codec.ProcessMsg("", 7, 51);
  codec.RecordCoach(50);
  codec.TimeShift();
  EXPECT_EQ(codec.SpeakerAt(49), 7);
  EXPECT_EQ(codec.SpeakerAt(50), -1);
  EXPECT_TRUE(codec.CoachHeardAt(49));
  EXPECT_FALSE(codec.CoachHeardAt(50));
}

}  // namespace
