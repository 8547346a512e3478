/*
 * Composes the agent's say message for a cycle and then picks the teammate to listen to.
 * CommunicationV8 drives the work: it writes a head item about the ball, has the players of one
 * side ranked into BroadcastList, packs those that fit, then scrambles and sends the text. The
 * players are encoded once to count them and, if room is left, again with wider coordinates.
 * SayMine, SaidCtrl and the encoding widths are shared members, so they must be set before the
 * ranking and encoding that read them. Make_attention comes last, whether or not a message went
 * out.
 */
#include "perception/auditorysystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "decision/agent.h"
#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "skills/skill.h"
#include "worldmodel/formationset.h"
#include "worldmodel/worldmodel.h"

namespace {

int Now() { return wm::situation.CurrentTime; }
// The % of a negative number is negative or zero in C++, so m is added before the second %: -1
// with m = 2 gives 1.
int PositiveMod(int a, int m) { return ((a % m) + m) % m; }
const char* MyRole() { return wm::Self.rolename; }
bool Blank(const char* name) { return name[0] == '\0' || name[0] == ' '; }
bool IsGoalie() { return ClientParam::goalie || wm::Self.role == 1; }

}  // namespace

// ---------------------------------------------------------------------------------------
// AuditoryProcessV7
// ---------------------------------------------------------------------------------------

bool AuditoryProcessV7::SumMsg() {
  // Cleared first, so that a failed sum leaves an empty text and not the previous message.
  SayText[0] = '\0';
  if (SayBits.bits <= 0) return false;
  return SayBits.TransferToChar(SayText, kTextCapacity) > 0;
}

void AuditoryProcessV7::SendMsg() {
  Skill::action.say(SayText);
  LastSayTime = Now();
}

void AuditoryProcessV7::TimeShift() {
  CBitAuditory::TimeShift();
  LastSayTime -= 1;
}

// ---------------------------------------------------------------------------------------
// Role relations
// ---------------------------------------------------------------------------------------

bool AuditoryProcessV8::SameLine(const char* a, const char* b) {
  return IsMidfielderRole(a) || IsMidfielderRole(b) || (IsForwardRole(a) && IsForwardRole(b)) ||
         (IsBackRole(a) && IsBackRole(b));
}

// A central midfielder is related to every role, while a left midfielder and a right forward share
// a line but not a side and are not.
bool AuditoryProcessV8::Related(const char* a, const char* b) {
  return SameLine(a, b) &&
         (IsCentralRole(a) || IsCentralRole(b) || (IsLeftRole(a) && IsLeftRole(b)) || (IsRightRole(a) && IsRightRole(b)));
}

// ---------------------------------------------------------------------------------------
// The message
// ---------------------------------------------------------------------------------------

void AuditoryProcessV8::CommunicationV8() {
  if (wm::situation.ClockStopped) return;
  const int now = Now();
  // The side listed alternates by cycle: number 7 lists teammates in cycle 101 and opponents in
  // 102. The receiver works out the side from the speaker's number and the hearing time, so this
  // parity must match the one in ProcessMsg.
  SayMine = PositiveMod(Agent::MyNumber, 2) == PositiveMod(now, 2);
  SaidCtrl = false;
  EncWidthX = EncWidthY = 5;

  CParseBit head;
  const Ball& ball = wm::ball;
  const Mediator& mediator = Agent::mediator;
  if (mediator.last_ball_action_cycle == now) {
    if (mediator.ball_leaves) {
      SayPass(head);
    } else {
      SayCtrl(head);
      SaidCtrl = true;
    }
  } else if (ball.refreshed && ball.known && !ball.lost && ball.vel_conf > 0.8f) {
    SayBall(head);
  }

  Make_broadedplayers(5);

  // The 2 bits are the range type that InitSay puts before the head; they are held back from the
  // players together with the head.
  const int H = head.bits + 2;
  CParseBit players;
  int k = 0;
  for (int i = 0; i < BroadcastCount; ++i) {
    CParseBit one;
    SayPlayer(one, BroadcastList[i]);
    // The list is in falling priority, so the first player without room ends it.
    if (!players.Add(one, H)) break;
    ++k;
  }
  const int F = CParseBit::GetMaxSayBits() - H - players.bits;
  int type;
  // Going from 5/5 to 6/6 bits costs two more bits a player, to 6/5 one. With a 60 bit limit, a
  // control head of 14 bits gives H = 16; two players of 16 bits leave F = 12, at least 2 * 2, so
  // both axes widen.
  if (F >= 2 * k) type = SRT_FixBroad;
  else if (F >= k) type = SRT_FixWide;
  else type = SRT_Narrow;

  if (type != SRT_Narrow && k > 0) {
    EncWidthX = 6;
    EncWidthY = (type == SRT_FixBroad) ? 6 : 5;
    // A receiver completes each coordinate from the general point when its own estimate
    // is unsure, which reads right only within the code range of the widths: the
    // distance to the general point is measured in codes, with a margin for the
    // receiver's different view of the ball.
    const int tx = (1 << (EncWidthX - 1)) - 3;
    // For 6 bits the margin is 32 - 3 = 29 codes, for 5 bits 16 - 3 = 13. One player beyond it
    // makes the whole message SRT_Wide, as the type holds for all its players.
    const int ty = (1 << (EncWidthY - 1)) - 3;
    for (int i = 0; i < k; ++i) {
      const int n = BroadcastList[i];
      const Player& p = wm::GetPlayer(n);
      TVector<float> g;
      if (!GeneralPoint(n, g) || std::abs(AudioDatamap::x_code(p.pos.x) - AudioDatamap::x_code(g.x)) > tx ||
          std::abs(AudioDatamap::y_code(p.pos.y) - AudioDatamap::y_code(g.y)) > ty) {
        type = SRT_Wide;
        EncWidthY = 5;
        break;
      }
    }
    // The first encoding used 5/5 fields, which the receiver would misread under the new type. The
    // wider items fit because F covered the added bits.
    players.Clear();
    for (int i = 0; i < k; ++i) {
      CParseBit one;
      SayPlayer(one, BroadcastList[i]);
      players.Add(one, H);
    }
  }

  SaidRangeType = static_cast<unsigned char>(type);
  SaidPlayers = k;
  if (head.bits > 0 || players.bits > 0) {
    InitSay(type);
    SayBits.Add(head);
    SayBits.Add(players);
    if (SumMsg()) {
      CParseBit::En_Decode(SayText);
      SendMsg();
    }
  }
  Make_attention();
}

// Scores the eleven players of the side, then moves the best of the rest to the front in each
// round. A score of zero or less is never listed.
void AuditoryProcessV8::Make_broadedplayers(int max) {
  BroadcastCount = 0;
  float priority[11];
  int order[11];
  for (int i = 0; i < 11; ++i) {
    order[i] = i + 1;
    const int n = SayMine ? i + 1 : i + 12;
    const Player& p = wm::GetPlayer(n);
    if (SayMine && n == Agent::MyNumber) {
      priority[i] = SaidCtrl ? -1.0f : 10.0f;  // with a control item my position is said already
      continue;
    }
    if (!p.known || !p.pos_valid() || (p.pos - wm::Self.pos).mod() > ClientParam::Audio_player_fardist) {
      priority[i] = -1.0f;
      continue;
    }
    // A surer estimate scores higher. A related teammate with radius 2 gets 7 - 2 + 3 = 8; an
    // unrelated back with radius 5 gets 7 - 5 - 3 = -1 while attacking with the ball at x > 0, and
    // is left out.
    float value = 7.0f - p.active_radius;
    if (!Blank(p.rolename)) {
      if (Related(MyRole(), p.rolename)) value += 3.0f;
      if (wm::situation.AttackMode && wm::ball.pos.x > 0.0f && IsBackRole(p.rolename)) value -= 3.0f;
      if (!wm::situation.AttackMode && wm::ball.pos.x < 0.0f && IsForwardRole(p.rolename)) value -= 3.0f;
    }
    priority[i] = value;
  }
  const int rounds = std::min(max, 11);
  for (int j = 0; j < rounds; ++j) {
    int best = j;
    for (int s = j + 1; s < 11; ++s)
      if (priority[order[s] - 1] > priority[order[best] - 1]) best = s;
    if (!(priority[order[best] - 1] > 0.0f)) break;
    const int number = order[best];
    if (BroadcastCount < kMaxBroadcast) BroadcastList[BroadcastCount++] = SayMine ? number : number + 11;
    // Keeps the chosen number out of the later rounds, which search from j + 1 on.
    std::swap(order[j], order[best]);
  }
}

// ---------------------------------------------------------------------------------------
// Attention
// ---------------------------------------------------------------------------------------

bool AuditoryProcessV8::Attend(int n) {
  // Callers may pass -1 for "nobody found"; the false result sends them on to their next choice.
  if (n < 1 || n > 11) return false;
  Skill::action.Attentionto(n);
  return true;
}

bool AuditoryProcessV8::AttentionBall() {
  const Field& f = wm::FieldInfo;
  const float hearing = 0.9f * ServerParam::audio_cut_dist;
  for (int i = 0; i < f.num_teammates; ++i) {
    const int n = f.MyPlayerNum_Close2Ball(i);
    if (n < 1 || n > 11) continue;
    if ((wm::MyPlayer(n).pos - wm::Self.pos).mod() < hearing) return Attend(n);
  }
  return false;
}

// The cases are tried in order and the first successful Attend ends the search, so moving a case
// changes its precedence.
void AuditoryProcessV8::Make_attention() {
  const Ball& ball = wm::ball;
  if (ball.lost || !ball.pos_valid()) {
    AttentionBall();
    return;
  }
  const FieldState& s = wm::situation.current;
  const int me = Agent::MyNumber;
  const char* mine = MyRole();
  if (s.player != me) {
    int c = -1;
    // With the ball held, the teammate nearest it; otherwise the teammate of the
    // interception ranking who reaches the ball first.
    if (s.attack > 0.1f) {
      if (s.hold > 0.1f) c = wm::FieldInfo.MyPlayerNum_Close2Ball(0);
      else c = Skill::interception.MyPlayer_CtrlOfBall(0).unum;
    }
    if (c >= 1 && c <= 11) {
      const Player& p = wm::MyPlayer(c);
      const char* role = p.rolename;
      if (Related(mine, role) && Attend(c)) return;
      const bool mid_on_my_side = IsMidfielderRole(role) && ((IsLeftRole(role) && IsLeftRole(mine)) ||
                                                              (IsRightRole(role) && IsRightRole(mine)) ||
                                                              (IsCentralRole(role) && IsCentralRole(mine)));
      if (IsForwardRole(mine) && !IsBackRole(role) && s.hold > 0.1f && (!IsMidfielderRole(role) || mid_on_my_side) &&
          (p.pos - wm::Self.pos).mod() < 20.0f && Attend(c))
        return;
    }
  }
  if (IsForwardRole(mine) && s.ismine) {
    int best = -1;
    float widest = 0.0f;
    for (int role = 6; role <= 8; ++role) {
      const int n = wm::rolemap.NumberOfRole(role);
      if (n < 1 || n > 11) continue;
      const Player& p = wm::MyPlayer(n);
      if (p.known && Related(mine, p.rolename) && p.active_radius > widest) {
        widest = p.active_radius;
        best = n;
      }
    }
    if (Attend(best)) return;
  }
  // The remainder lets this case through one cycle in three: number 2 passes in cycles 8 and 11,
  // not in 9 or 10. Players whose numbers differ modulo 3 take different cycles.
  if ((IsBackRole(mine) || IsGoalie()) && !s.ismine && ball.pos.x < -10.0f && PositiveMod(me + Now(), 3) == 1) {
    const bool top = ball.pos.y > 0.0f;
    int n = wm::rolemap.NumberOfRole(top ? 2 : 4);
    // The agent may hold the first role itself and cannot usefully attend to itself, so the second
    // role of that side stands in.
    if (n == me) n = wm::rolemap.NumberOfRole(top ? 3 : 5);
    if (Attend(n)) return;
  }
  {
    int best = -1;
    float widest = 0.0f;
    // Takes the least certain related teammate whose radius is still below the limit; on a tie the
    // higher number wins, since the loop runs downwards and the comparison is strict.
    const float limit = static_cast<float>(AudioDatamap::Max_ref_delta(5) - 2);
    for (int n = 11; n >= 1; --n) {
      const Player& p = wm::MyPlayer(n);
      if (Related(mine, p.rolename) && p.known && p.active_radius < limit && p.active_radius > widest) {
        widest = p.active_radius;
        best = n;
      }
    }
    if (Attend(best)) return;
  }
  const SenseBodyInfo& sense = Perceptron::sensory.GetSenseBodyInfo(Now());
  // Reached when no case found a teammate. The command goes out only if this cycle's body sense
  // reports a focus target; an older sense is not relied on.
  if (sense.time == Now() && sense.focustarget >= 1 && sense.focustarget <= 22) Skill::action.Attentionto(-1);
}
