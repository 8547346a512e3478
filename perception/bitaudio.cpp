#include "perception/bitaudio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "decision/agent.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "runtime/smp_func.h"
#include "skills/skill.h"
#include "worldmodel/worldmodel.h"

// ---------------------------------------------------------------------------------------
// Character sets
// ---------------------------------------------------------------------------------------

const char AudioDatamap::kSayChars[kSayCharCount + 1] =
    "e0k8S>g<LBos9ynNwjhRJZIzbKF2Mc-3(Yd46?7rUQX+ivEq*xCat/u._1fPDWpVHA5OGmlT";
const char AudioDatamap::kSwapPairs[kSwapPairCount][2] = {
    {'K', 'q'}, {'1', '('}, {'S', 'O'}, {'T', '5'}, {'6', 'o'}, {'C', '.'},
    {'P', 'c'}, {'F', 'f'}, {'u', 'E'}, {'W', 'd'}, {'0', '4'}};
const char AudioDatamap::kCoachChars[kCoachCharCount + 1] =
    "8t_Pc.gLT-+5*4B)EJqMzD3yx>YfW7C?Qm90o<OsFAbw2kj/ZheNIndipu1aSX(6lRrKHVvUG";

namespace {

// Character tables, built once: value of a say character, index of a coach character,
// partner under the scramble.
struct CharTables {
  signed char say[256];
  signed char coach[256];
  char partner[256];
  CharTables() {
    for (int c = 0; c < 256; ++c) {
      say[c] = AudioDatamap::kSayCharCount;
      coach[c] = -1;
      partner[c] = static_cast<char>(c);
    }
    for (int i = 0; i < AudioDatamap::kSayCharCount; ++i)
      say[static_cast<unsigned char>(AudioDatamap::kSayChars[i])] = static_cast<signed char>(i);
    for (int i = 0; i < AudioDatamap::kCoachCharCount; ++i)
      coach[static_cast<unsigned char>(AudioDatamap::kCoachChars[i])] = static_cast<signed char>(i);
    for (const auto& p : AudioDatamap::kSwapPairs) {
      partner[static_cast<unsigned char>(p[0])] = p[1];
      partner[static_cast<unsigned char>(p[1])] = p[0];
    }
  }
};

const CharTables& Tables() {
  static const CharTables tables;
  return tables;
}

int PositiveMod(int a, int m) { return ((a % m) + m) % m; }

int FullCode(double ratio, int max) {
  const long code = std::lround(ratio * max);  // half away from zero
  return static_cast<int>(std::min<long>(std::max<long>(code, 0), max));
}

// Completes the sent part c of a coordinate code against the reference's full code g.
// A difference of more than half the sent range means the true code lies in the next
// block up or down; a block outside the code range cannot hold the true code, so the
// reference's own block is taken then (a full code thus decodes to itself).
int CompleteCode(int c, int A, int W, int g, int max) {
  const int hi = g >> W;
  const int low = (g & ((1 << W) - 1)) >> A;
  const int base = c * (1 << A);
  int code = hi * (1 << W) + base;
  if (std::abs(low - c) > (1 << (W - A - 1))) {
    const int wrapped = (hi + ((c < low) ? 1 : -1)) * (1 << W) + base;
    if (wrapped >= 0 && wrapped <= max) code = wrapped;
  }
  return std::min(std::max(code, 0), max);
}

// Whether a reference with uncertainty r (metres) decodes the fields of widths wx, wy
// right: the uncertainty, in code units of each axis, within the largest delta of its
// width. A sent field of width W completes right only while the true code lies within
// 2^(W-1) codes of the reference's, and a code is 0.83 m in x and 1.08 m in y; so the
// test is made per axis in code units, not in metres against the wider of the two widths.
// A test in metres would take references uncertain by up to 15 m for 5-bit fields (which
// hold only to about 13 m in x) and up to 31 m for 6/5-bit player fields (whose 5-bit y
// holds to about 17 m), and such a reference can decode a position 26 m or more off. The
// limits that result: 12.4 m for 5/5 fields (ball, pass, control and players), 16.2 m for
// players at 6/5 or 6/6.
bool ReferenceFits(float r, int wx, int wy) {
  const float rx = r * 127.0f / ServerParam::pitch_length;
  const float ry = r * 63.0f / ServerParam::pitch_width;
  return rx <= AudioDatamap::Max_ref_delta(wx) && ry <= AudioDatamap::Max_ref_delta(wy);
}

bool PlayOn() { return wm::situation.PlayMode == PM_Play_On; }

}  // namespace

int AudioDatamap::SayCharValue(char c) { return Tables().say[static_cast<unsigned char>(c)]; }
int AudioDatamap::CoachCharIndex(char c) { return Tables().coach[static_cast<unsigned char>(c)]; }
char AudioDatamap::GetAnnonceChar(int i) { return (i >= 0 && i < kCoachCharCount) ? kCoachChars[i] : '\0'; }
char AudioDatamap::SwapPartner(char c) { return Tables().partner[static_cast<unsigned char>(c)]; }

// ---------------------------------------------------------------------------------------
// Quantisation
// ---------------------------------------------------------------------------------------

int AudioDatamap::x_code(float x) { return FullCode(x / static_cast<double>(ServerParam::pitch_length) + 0.5, 127); }
int AudioDatamap::y_code(float y) { return FullCode(y / static_cast<double>(ServerParam::pitch_width) + 0.5, 63); }
float AudioDatamap::code_x(int code) { return static_cast<float>((code / 127.0 - 0.5) * ServerParam::pitch_length); }
float AudioDatamap::code_y(int code) { return static_cast<float>((code / 63.0 - 0.5) * ServerParam::pitch_width); }
float AudioDatamap::CellHalfDiagonal() {
  return 0.5f * std::hypot(ServerParam::pitch_length / 127.0f, ServerParam::pitch_width / 63.0f);
}

float AudioDatamap::c2f_x(int c, int A, int W, float ref) { return code_x(CompleteCode(c, A, W, x_code(ref), 127)); }
float AudioDatamap::c2f_y(int c, int A, int W, float ref) { return code_y(CompleteCode(c, A, W, y_code(ref), 63)); }

int AudioDatamap::delta_2_accuracy(float r) {
  if (!(r >= 0.0f)) r = 0.0f;
  if (r > 1.0e6f) r = 1.0e6f;
  double n = static_cast<double>(std::lround(r)) + 1.0;
  int A = 0;
  while (n > 2.0) {
    n *= 0.5;
    ++A;
  }
  return A;
}

float AudioDatamap::Quantize_delta(int A) {
  return std::min(static_cast<float>((1 << (A + 1)) - 1) + static_cast<float>(1 << A) / 2.0f, 6.0f);
}

int AudioDatamap::bit_len(unsigned value) {
  int n = 0;
  while (value != 0) {
    ++n;
    value >>= 1;
  }
  return n;
}

int AudioDatamap::GetAnnonceIndex(const char*& cursor) {
  if (*cursor == '\0') return kCoachCharCount - 1;  // the end of the text reads 72
  const int i = CoachCharIndex(*cursor++);
  return i < 0 ? 0 : i;
}

float AudioDatamap::GetAnnonceFloat(const char*& cursor, float R) {
  const int i0 = GetAnnonceIndex(cursor);
  const int i1 = GetAnnonceIndex(cursor);
  return DualByteDemap(i0 + kCoachCharCount * i1, R);
}

TVector<float> AudioDatamap::GetAnnoncePos(const char*& cursor) {
  const float x = GetAnnonceFloat(cursor, kAnnounceRangeX);
  const float y = GetAnnonceFloat(cursor, kAnnounceRangeY);
  return TVector<float>(x, y);
}

TVector<float> AudioDatamap::GetAnnonceSpeed(const char*& cursor) {
  const float x = GetAnnonceFloat(cursor, kAnnounceRangeVel);
  const float y = GetAnnonceFloat(cursor, kAnnounceRangeVel);
  return TVector<float>(x, y);
}

int AudioDatamap::DualByteMap(float value, float R) {
  const int top = kCoachCharCount * kCoachCharCount - 1;
  const long n = std::lround((static_cast<double>(value) + R) * (top + 1) / (2.0 * R));
  return static_cast<int>(std::min<long>(std::max<long>(n, 0), top));
}

float AudioDatamap::DualByteDemap(int n, float R) {
  const double cells = kCoachCharCount * kCoachCharCount;
  return static_cast<float>(n / (cells / (2.0 * R)) - R);
}

// ---------------------------------------------------------------------------------------
// CParseBit
// ---------------------------------------------------------------------------------------

int CParseBit::GetMaxSayBits() { return std::min(std::max(ServerParam::say_msg_size, 0), kMaxChars) * 6; }

bool CParseBit::Add(unsigned data, int n, int reserve) {
  if (n < 0 || n > 32 || bits + n + reserve > GetMaxSayBits()) return false;
  for (int k = 0; k < n; ++k, ++bits) {
    const unsigned char mask = static_cast<unsigned char>(1u << (bits % 8));
    if ((data >> k) & 1u) buf[bits / 8] |= mask;
    else buf[bits / 8] &= static_cast<unsigned char>(~mask);
  }
  return true;
}

bool CParseBit::Add(const CParseBit& other, int reserve) {
  if (bits + other.bits + reserve > GetMaxSayBits()) return false;
  for (int k = 0; k < other.bits; ++k) Add((other.buf[k / 8] >> (k % 8)) & 1u, 1);
  return true;
}

bool CParseBit::Get(int& out, int n) {
  if (n < 0 || n > 31 || readpos + n > bits) return false;
  int v = 0;
  for (int k = 0; k < n; ++k, ++readpos)
    if ((buf[readpos / 8] >> (readpos % 8)) & 1u) v |= 1 << k;
  out = v;
  return true;
}

void CParseBit::Load(const unsigned char* bytes, int nbits) {
  Clear();
  nbits = std::min(std::max(nbits, 0), kMaxBits);
  std::memcpy(buf, bytes, static_cast<std::size_t>((nbits + 7) / 8));
  bits = nbits;
}

int CParseBit::TransferToChar(char* text, int capacity) const {
  int n = 0;
  for (int start = 0; start < bits && n + 1 < capacity; start += 6) {
    int v = 0;
    for (int k = 0; k < 6 && start + k < bits; ++k)
      if ((buf[(start + k) / 8] >> ((start + k) % 8)) & 1u) v |= 1 << k;
    text[n++] = AudioDatamap::kSayChars[v];
  }
  if (capacity > 0) text[n] = '\0';
  return n;
}

int CParseBit::LoadFromChar(const char* text) {
  int n = 0;
  for (; text[n] != '\0' && text[n] != '"'; ++n)
    if (!Add(static_cast<unsigned>(AudioDatamap::SayCharValue(text[n])) & 63u, 6)) break;
  return n;
}

void CParseBit::En_Decode(char* text) {
  if (text[0] == '\0') return;
  if (text[1] != '\0') std::swap(text[0], text[1]);
  for (char* p = text; *p != '\0'; ++p) *p = AudioDatamap::SwapPartner(*p);
}

// ---------------------------------------------------------------------------------------
// CBitAuditory: writing
// ---------------------------------------------------------------------------------------

CBitAuditory::GeneralPointFn CBitAuditory::general_point = nullptr;

CBitAuditory::CBitAuditory() = default;

bool CBitAuditory::GeneralPoint(int player, TVector<float>& out) {
  return general_point != nullptr && general_point(player, wm::ball.pos, out);
}

void CBitAuditory::InitSay(int type) {
  SayBits.Clear();
  SayBits.Add(static_cast<unsigned>(type) & 3u, 2);
}

bool CBitAuditory::Append(bool (CBitAuditory::*writer)(CParseBit&)) {
  CParseBit item;
  if (!(this->*writer)(item)) return false;
  if (!SayBits.Add(item)) {
    SayError = 2;
    return false;
  }
  return true;
}

bool CBitAuditory::AddPosMsg(CParseBit& bits, const TVector<float>& pos, int A, int wx, int wy) {
  const unsigned cx = static_cast<unsigned>(AudioDatamap::x_code(pos.x)) & ((1u << wx) - 1u);
  const unsigned cy = static_cast<unsigned>(AudioDatamap::y_code(pos.y)) & ((1u << wy) - 1u);
  return bits.Add(cx >> A, wx - A) && bits.Add(cy >> A, wy - A);
}

int CBitAuditory::VelDirCode(const TVector<float>& vel) {
  const double degrees = std::atan2(static_cast<double>(vel.y), static_cast<double>(vel.x)) * (180.0 / M_PI);
  const float dir = NormalizeAngle(static_cast<float>(degrees), 0.0f);
  return std::min(static_cast<int>(dir / 6.0f), 59);
}

int CBitAuditory::VelSpeedCode(const TVector<float>& vel) {
  // The speed in tenths, truncated; the small allowance keeps a speed of exactly k
  // tenths from truncating to k - 1 through rounding in the root.
  const double speed = std::sqrt(static_cast<double>(vel.x) * vel.x + static_cast<double>(vel.y) * vel.y);
  return static_cast<int>(speed * 10.0 + 1.0e-4) & 31;
}

bool CBitAuditory::AddVelMsg(CParseBit& bits, const TVector<float>& vel) {
  return bits.Add(static_cast<unsigned>(VelDirCode(vel)), 6) && bits.Add(static_cast<unsigned>(VelSpeedCode(vel)), 5);
}

bool CBitAuditory::SayBall(CParseBit& bits) {
  const Ball& ball = wm::ball;
  const int A = AudioDatamap::delta_2_accuracy(ball.active_radius);
  const int delay = ball.PosDelay();
  if (delay >= 4 || delay < 0 || A > 3) {
    SayError = 1;
    return false;
  }
  int controller = wm::situation.BallController;
  if (wm::situation.BallFree || controller < 1 || controller > 22) controller = 0;
  CParseBit item;
  const bool ok = item.Add(SIC_Ball, 4) && item.Add(static_cast<unsigned>(A), 2) &&
                  AddPosMsg(item, ball.pos, A, 5, 5) && item.Add(static_cast<unsigned>(delay), 2) &&
                  AddVelMsg(item, ball.vel) && item.Add(static_cast<unsigned>(controller), 5);
  if (!ok || !bits.Add(item)) {
    SayError = 2;
    return false;
  }
  Log::rec.LogAction(13, "say ball! ballpos(%.1f,%.1f)", ball.pos.x, ball.pos.y);
  return true;
}

bool CBitAuditory::SayPass(CParseBit& bits) {
  const int now = wm::situation.CurrentTime;
  const TVector<float> vel = wm::ball.vel + Skill::action.KickEffect(now);
  CParseBit item;
  const bool ok = item.Add(SIC_Pass, 4) && AddPosMsg(item, wm::ball.pos, 0, 5, 5) && AddVelMsg(item, vel);
  if (!ok || !bits.Add(item)) {
    SayError = 2;
    return false;
  }
  return true;
}

bool CBitAuditory::SayCtrl(CParseBit& bits) {
  CParseBit item;
  const bool ok = item.Add(SIC_Control, 4) && AddPosMsg(item, wm::Self.pos, 0, 5, 5);
  if (!ok || !bits.Add(item)) {
    SayError = 2;
    return false;
  }
  return true;
}

bool CBitAuditory::SayPlayer(CParseBit& bits, int n) {
  if (n < 1 || n > 22) {
    SayError = 0;
    return false;
  }
  const Player& p = wm::GetPlayer(n);
  const int A = AudioDatamap::delta_2_accuracy(p.active_radius);
  if (A > 3) {
    SayError = 1;
    return false;
  }
  const bool mine = n <= 11;
  const int number = mine ? n : n - 11;
  CParseBit item;
  bool ok;
  if (mine == SayMine) ok = item.Add(static_cast<unsigned>(number), 4);
  else ok = item.Add(SIC_Extend, 4) && item.Add(static_cast<unsigned>(number), 4);
  ok = ok && item.Add(static_cast<unsigned>(A), 2) && AddPosMsg(item, p.pos, A, EncWidthX, EncWidthY);
  if (!ok || !bits.Add(item)) {
    SayError = 2;
    return false;
  }
  Log::rec.LogAction(13, "say player! SNum=%d pos(%.1f,%.1f)", n, p.pos.x, p.pos.y);
  return true;
}

// ---------------------------------------------------------------------------------------
// CBitAuditory: reading
// ---------------------------------------------------------------------------------------

void CBitAuditory::ProcessMsg(const char* text, int speaker, int T) {
  last = Counts();
  ++total.messages;
  ++last.messages;
  char heard[kMaxHeardChars + 1];
  int len = 0;
  while (text[len] != '\0' && text[len] != '"' && len < kMaxHeardChars) {
    heard[len] = text[len];
    ++len;
  }
  if (text[len] != '\0' && text[len] != '"') {
    ++total.cut;  // longer than any message a bit string holds: the rest is dropped
    ++last.cut;
  }
  heard[len] = '\0';
  CParseBit::En_Decode(heard);
  CParseBit in;
  in.LoadFromChar(heard);

  HearTime = T - 1;
  MsgMine = PositiveMod(speaker, 2) == PositiveMod(HearTime, 2);
  SpeakerRing.Store(HearTime, speaker);

  int type = 0;
  if (!in.Get(type, 2)) return;
  RangeType = static_cast<unsigned char>(type);
  const int wx = (type == SRT_Narrow) ? 5 : 6;
  const int wy = (type == SRT_FixBroad) ? 6 : 5;

  char items[256];
  int used = 0;
  auto note = [&](const char* word) {
    const int n = static_cast<int>(std::strlen(word));
    if (used + n < static_cast<int>(sizeof items)) {
      std::memcpy(items + used, word, static_cast<std::size_t>(n));
      used += n;
    }
  };
  int code = 0;
  while (in.Get(code, 4) && code != SIC_End) {
    if (code == SIC_Ball || code == SIC_Pass || code == SIC_Control) {
      DecWidthX = DecWidthY = 5;
      if (code == SIC_Ball) {
        note("ball ");
        ReadBall(in);
      } else if (code == SIC_Pass) {
        note("pass ");
        ReadPass(in);
      } else {
        note("ctrl ");
        ReadCtrl(in, speaker);
      }
      continue;
    }
    int player = 0;
    if (code == SIC_Extend) {
      note("extend ");
      int number = 0;
      if (!in.Get(number, 4)) break;
      if (number == 0 || number > 11) continue;
      player = number + (MsgMine ? 11 : 0);
    } else {
      char word[8];
      std::snprintf(word, sizeof word, "%d ", code);
      note(word);
      player = code + (MsgMine ? 0 : 11);
    }
    DecWidthX = wx;
    DecWidthY = wy;
    ReadPlayer(player, in);
  }
  items[used] = '\0';
  LogCounts(items);
}

void CBitAuditory::ReadPlayer(int n, CParseBit& in) {
  int A = 0, cx = 0, cy = 0;
  if (!in.Get(A, 2) || !in.Get(cx, DecWidthX - A) || !in.Get(cy, DecWidthY - A)) return;
  Player& p = wm::GetPlayer(n);
  // The reference that completes the sent low bits: the player's own estimate while it
  // is sure enough for the widths, else, in a fixable message, its general point for the
  // ball (the speaker said such a message only with every player close to that point),
  // else none and the item is dropped. This holds in every play mode: taking (0, 0) as
  // the reference while play is stopped, as was done once, completes every player who
  // stands more than half the sent range from the centre spot in the wrong block (in the
  // middle of the pitch, mirrored at +-26 m in x or +-17 m in y) and gives it a
  // confidence of up to 0.95 there, a set play's positions 35-69 m off the truth.
  TVector<float> ref;
  bool found = false;
  if (p.known && ReferenceFits(p.active_radius, DecWidthX, DecWidthY)) {
    ref = p.pos;
    found = true;
  } else if (IsFixableRange(RangeType)) {
    if (GeneralPoint(n, ref)) {
      found = true;
      ++total.player_fixed;
      ++last.player_fixed;
    } else {
      Log::rec.LogAction("########### I Don't Know this Guy's Pos");
    }
  }
  if (!found) {
    Log::recmsg.LogAction(13, "abort hear %d", n);
    ++total.player_aborted;
    ++last.player_aborted;
    return;
  }
  ++total.player;
  ++last.player;
  if (n == Agent::MyNumber) return;
  const TVector<float> pos(AudioDatamap::c2f_x(cx, A, DecWidthX, ref.x), AudioDatamap::c2f_y(cy, A, DecWidthY, ref.y));
  p.Parse_HearPos(TimedData<NoiseVector>(NoiseVector(pos.x, pos.y, AudioDatamap::Quantize_delta(A)), HearTime));
}

namespace {

// The speaker truncates the direction to 6 degrees and the speed to tenths, so the true
// velocity lies anywhere in its cell: read at the cell's lower edge, every heard ball
// velocity turned 3 degrees clockwise and 0.05 slow on average (measured on passes: a
// median direction error of -2.8 degrees), and a receiver's plan for a pass that runs
// past him at the edge of his reach missed by that much. The middle of the cell is read
// instead; a speed code of 0 stays a ball at rest.
TVector<float> HeardVelocity(int dir, int speed) {
  const float a = (dir + 0.5f) * 6.0f * 0.0174532f;
  const float v = speed > 0 ? (speed + 0.5f) * 0.1f : 0.0f;
  return TVector<float>(v * std::cos(a), v * std::sin(a));
}

}  // namespace

void CBitAuditory::ReadBall(CParseBit& in) {
  int A = 0, cx = 0, cy = 0, delay = 0, dir = 0, speed = 0, controller = 0;
  if (!in.Get(A, 2) || !in.Get(cx, 5 - A) || !in.Get(cy, 5 - A) || !in.Get(delay, 2) || !in.Get(dir, 6) ||
      !in.Get(speed, 5) || !in.Get(controller, 5))
    return;
  Ball& ball = wm::ball;
  if (!ball.known || !ReferenceFits(ball.active_radius, DecWidthX, DecWidthY)) {
    ++total.ball_aborted;
    ++last.ball_aborted;
    return;
  }
  if (ball.lost && !PlayOn()) {
    Log::rec.LogAction("give up ball's info");
    ++total.ball_aborted;
    ++last.ball_aborted;
    return;
  }
  ++total.ball;
  ++last.ball;
  const TVector<float> pos(AudioDatamap::c2f_x(cx, A, 5, ball.pos.x), AudioDatamap::c2f_y(cy, A, 5, ball.pos.y));
  const float noise = static_cast<float>((1 << (A + 1)) - 1) + static_cast<float>(1 << A) / 2.0f;
  ball.Parse_HearPos(TimedData<NoiseVector>(NoiseVector(pos.x, pos.y, noise), HearTime));
  const TVector<float> vel = HeardVelocity(dir, speed);
  ball.Parse_HearVel(TimedData<NoiseVector>(NoiseVector(vel.x, vel.y, static_cast<float>(delay)), HearTime));
  HearBallController(controller);
}

void CBitAuditory::ReadPass(CParseBit& in) {
  int cx = 0, cy = 0, dir = 0, speed = 0;
  if (!in.Get(cx, 5) || !in.Get(cy, 5) || !in.Get(dir, 6) || !in.Get(speed, 5)) return;
  wm::ball.heard_pass_time = HearTime;
  HearBallController(0);
  Ball& ball = wm::ball;
  if (!ball.known || !ReferenceFits(ball.active_radius, 5, 5)) {
    Log::recmsg.LogAction("abort hear ball");
    ++total.pass_aborted;
    ++last.pass_aborted;
    return;
  }
  ++total.pass;
  ++last.pass;
  const TVector<float> pos(AudioDatamap::c2f_x(cx, 0, 5, ball.pos.x), AudioDatamap::c2f_y(cy, 0, 5, ball.pos.y));
  ball.Parse_HearPos(TimedData<NoiseVector>(NoiseVector(pos.x, pos.y, 1.5f), HearTime));
  const TVector<float> vel = HeardVelocity(dir, speed);
  ball.Parse_HearVel(TimedData<NoiseVector>(NoiseVector(vel.x, vel.y, 0.0f), HearTime));
}

void CBitAuditory::ReadCtrl(CParseBit& in, int speaker) {
  int cx = 0, cy = 0;
  if (!in.Get(cx, 5) || !in.Get(cy, 5)) return;
  HearBallController(speaker);
  if (speaker < 1 || speaker > 11 || speaker == Agent::MyNumber) return;
  Player& p = wm::MyPlayer(speaker);
  if (!p.known || !ReferenceFits(p.active_radius, 5, 5)) {
    ++total.ctrl_aborted;
    ++last.ctrl_aborted;
    return;
  }
  ++total.ctrl;
  ++last.ctrl;
  const TVector<float> pos(AudioDatamap::c2f_x(cx, 0, 5, p.pos.x), AudioDatamap::c2f_y(cy, 0, 5, p.pos.y));
  p.Parse_HearPos(TimedData<NoiseVector>(NoiseVector(pos.x, pos.y, 1.5f), HearTime));
  wm::ball.Parse_HearPos(TimedData<NoiseVector>(NoiseVector(pos.x, pos.y, 1.5f + p.kickable_area), HearTime));
  wm::ball.Parse_HearVel(TimedData<NoiseVector>(NoiseVector(0.0f, 0.0f, 0.0f), HearTime));
}

// Only the teammate and opponent slots take the mark, never the agent's own record (the
// lookup gives that for the own number): whether the agent controls the ball is what it
// senses itself, and a teammate's message of the cycle before must not override it.
void CBitAuditory::HearBallController(int n) {
  for (int i = 0; i < 11; ++i) {
    for (Player* p : {&wm::MyTeam[i], &wm::TheirTeam[i]}) {
      p->heard_control = false;
      p->heard_control_time = HearTime;
    }
  }
  if (n >= 1 && n <= 11) wm::MyTeam[n - 1].heard_control = true;
  else if (n >= 12 && n <= 22) wm::TheirTeam[n - 12].heard_control = true;
}

void CBitAuditory::LogCounts(const char* items) {
  Log::recmsg.LogAction(13, "%s", items);
  Log::recmsg.LogAction(13, "%d %d  %d %d %d %d %d %d %d %d   %d %d %d %d  %d %d", last.player, last.player_aborted,
                        total.player, total.player_aborted, total.ball, total.ball_aborted, total.pass,
                        total.pass_aborted, total.ctrl, total.ctrl_aborted, total.player_fixed, total.messages,
                        total.cut, last.ball + last.pass + last.ctrl,
                        last.ball_aborted + last.pass_aborted + last.ctrl_aborted, last.player_fixed);
}

void CBitAuditory::TimeShift() {
  SpeakerRing.TimeShift();
  CoachRing.TimeShift();
}
