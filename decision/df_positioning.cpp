/*
 * Decides which defensive task the agent takes, by pricing tasks for itself and its fellow
 * defenders and picking the combination with the highest total. MakeDefenseDecision offers one
 * DF_Arrangement per defender and opponent plus a formation task each; the constructor finds the
 * point to stand on, and Evaluate turns threat, distance and deviation from the formation point
 * into a priority. The accepted offers are copied into the pool, sorted through the order array,
 * and searched by Searchfor_Scheme for one task per defender with no conflict. GetAssignment then
 * reads the agent's own task from the best combination, so it has to follow a successful decision.
 * The four networks are static and shared by all arrangements.
 */
#include "decision/df_positioning.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "decision/agent.h"
#include "decision/scenario.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "skills/skill.h"
#include "tactic/tactic.h"
#include "worldmodel/worldmodel.h"

BPN DF_positioning::marknet;
BPN DF_positioning::blocknet;
BPN DF_positioning::formationnet;
BPN DF_positioning::pressnet;

namespace {

constexpr float hl = ServerParam::semi_pitch_length;
constexpr float pal = ServerParam::penalty_area_length;
constexpr float gaw = ServerParam::goal_area_width;

float gw() { return ServerParam::goal_width; }
TVector<float> NextBall() { return wm::situation.NextControlBallPos(); }

// A zero vector gives a zero vector instead of a division by 0, so callers can scale the result
// without a test of their own.
TVector<float> Unit(const TVector<float>& v) {
  const float m = v.mod();
  return m > 0.0f ? v / m : TVector<float>();
}

bool Back(const Player& p) { return IsBackRole(p.rolename); }
bool Mid(const Player& p) { return IsMidfielderRole(p.rolename); }
bool Forward(const Player& p) { return IsForwardRole(p.rolename); }
bool Central(const Player& p) { return IsCentralRole(p.rolename); }
bool BlankRole(const Player& p) { return p.rolename[0] == ' '; }
bool Role3or5(const Player& p) { return p.role == 3 || p.role == 5; }

float Dist(const TVector<float>& a, const TVector<float>& b) { return (a - b).mod(); }

// The crossing of the line through p along v with the own goal line; false when they
// run parallel.
bool GoalLineCrossing(const TVector<float>& p, const TVector<float>& v, TVector<float>& out) {
  if (std::fabs(v.x) < 0.001f) return false;
  // t may be negative, which puts the crossing behind p. The function does not tell the two cases
  // apart, so a caller who needs a crossing ahead must know the direction of v.
  const float t = (-hl - p.x) / v.x;
  out = TVector<float>(-hl, p.y + t * v.y);
  return true;
}

double RunNet(BPN& net, double a, double b, double c) {
  const double in[3] = {a, b, c};
  double out = 0.0;
  net.SimulateNet(in, 3, &out, 1);  // an unloaded network gives 0
  return out;
}

double RunNet(BPN& net, double a) {
  const double in[1] = {a};
  double out = 0.0;
  net.SimulateNet(in, 1, &out, 1);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The candidate task

DF_Arrangement::DF_Arrangement() : area(ClientParam::defense_area_length, ClientParam::defense_area_width) {}

// The opponent chosen decides the kind of task: none means formation, the present or coming ball
// controller means block, and another opponent means mark. Press is not set here but by
// Arrange_DF_Press_for. An early return leaves valid at its default, and AddDF_Arrangement refuses
// whatever is not valid.
DF_Arrangement::DF_Arrangement(int n, int d)
    : area(ClientParam::defense_area_length, ClientParam::defense_area_width) {
  defender = n;
  defendee = d;
  // A defender who is no teammate, or whose role is blank, has no task at all.
  if (!Player::IsMyPlayer(n) || BlankRole(wm::GetPlayer(n))) return;
  const Player& D = wm::GetPlayer(n);
  if (d == kFormationTask) {
    dftype = DF_Formation;
    dfpoint = DefensivePointOf(n);
    Evaluate();
    valid = true;
    return;
  }
  // Only an opponent inside the defence area around the defender can be taken.
  if (!Player::IsTheirPlayer(d) || !Rect(D.pos, area).IsWithin(wm::GetPlayer(d).pos)) return;
  if (wm::situation.IsControllerOrFutureController(d)) {
    dftype = DF_Block;
    const bool found = getblockposition(n, d, dfpoint);
    Evaluate();
    valid = true;
    // A block without a proper meeting point remains a valid task, since somebody must face the
    // ball holder, but at high threat it loses a little: at threat 0.95 the cut is 0.25 *
    // sqrt(0.1), about 0.08.
    if (!found && threat > 0.85f) {
      priority -= 0.25f * std::sqrt(threat - 0.85f);
      block_priority = priority;
    }
    return;
  }
  dftype = DF_Mark;
  valid = getmarkposition(n, d, NextBall(), dfpoint);
  if (valid) Evaluate();
}

bool DF_Arrangement::IsMutex(const DF_Arrangement& o) const {
  // Two formation tasks share the same defendee value without excluding each other, hence the
  // exception. Testing the type on this side is enough, because a task against an opponent never
  // carries the formation value.
  return defender == o.defender || (defendee == o.defendee && dftype != DF_Formation);
}

float DF_Arrangement::QueryPriority(bool press) const {
  // The press flag says that the combination already contains a block. Only then does a press
  // count with its own priority; otherwise it is priced like the block stored in priority.
  return press && dftype == DF_Press ? press_priority : priority;
}

// Turns an existing arrangement into a press in place: the defender and defendee stay, while the
// point, the validity and the priorities are worked out again.
void DF_Arrangement::Arrange_DF_Press_for() {
  dftype = DF_Press;
  valid = getpressposition(defender, defendee, dfpoint);
  if (valid) Evaluate();
}

void DF_Arrangement::Evaluate() {
  const Player& me = wm::Self;
  // Has to come before the switch, since the priority methods measure their deviation from home.
  // They also need dftype and dfpoint, which the caller must have set.
  home = adjusted_defensivepoint(wm::formation.GetDefensivePoint(NextBall(), defender),
                                 defender, defendee);
  if (dftype == DF_Formation) {
    threat = wm::FieldInfo.GetDefensiveSensitivity(dfpoint);
  } else {
    const Player& O = wm::GetPlayer(defendee);
    const float half_ka = me.kickable_area / 2.0f;
    if (defender == Agent::MyNumber && O.pos.x < me.pos.x + half_ka && O.pos.x > -45.0f &&
        dfpoint.x < me.pos.x + half_ka)
      threat = 0.95f;  // he has got past me
    else
      threat = wm::FieldInfo.CalcThreat(defendee);
  }
  switch (dftype) {
    case DF_Mark: priority = mark_priority = MarkPriority(); break;
    case DF_Block: priority = block_priority = BlockPriority(); break;
    case DF_Formation: priority = formation_priority = FormationPriority(); break;
    case DF_Press:
      press_priority = wm::FieldInfo.IsBlocked(defendee) ? BlockPriority() : PressPriority();
      // Computed after press_priority, so pos_dist and deviation, which both methods overwrite,
      // end up holding the block figures.
      priority = block_priority = BlockPriority();
      break;
    default: break;
  }
}

float DF_Arrangement::MarkPriority() {
  const Player& D = wm::GetPlayer(defender);
  pos_dist = Dist(dfpoint, D.pos);
  deviation = Dist(dfpoint, home);
  const float dmax = ClientParam::deviation_max;
  float o = static_cast<float>(RunNet(DF_positioning::marknet, threat, deviation / dmax, pos_dist / dmax));
  // A mark point more than 30 m across from the ball is worth a fifth: an output of 0.8 drops to
  // 0.16 and gives a priority of 0.075.
  if (std::fabs(dfpoint.y - wm::ball.pos.y) > 30.0f) o /= 5.0f;
  // The floor of 0.1 matches the 0.1 subtracted in the return, so a mark priority cannot turn
  // negative, even when the network is not loaded and answers 0.
  o = std::max(o, 0.1f);
  if (Mid(D) && Central(D) && dfpoint.x - NextBall().x > 5.0f) {
    Log::rec.LogAction(5, "No.6 not mark!");
    return 0.0f;
  }
  return (o - 0.1f) * 1.25f;
}

float DF_Arrangement::BlockPriority() {
  const Player& D = wm::GetPlayer(defender);
  const Player& Op = wm::GetPlayer(defendee);
  const TVector<float> O = Op.pos;
  const Player& me = wm::Self;
  pos_dist = Dist(O, D.pos) / 1.2f;
  deviation = std::min(Dist(dfpoint, home), Dist(O, home)) / 1.2f;
  // The opponent is nearer the own goal than the defender, who has to run back, so the distance
  // grows. In the centre the surcharge is large and on the wing small: 2.6 m behind adds 2 m at y
  // 0 but only 0.26 m at y 20.
  if (O.x < D.pos.x) {
    const float ay = std::fabs(O.y);
    const float k = ay < 5.5f ? 1.3f + 0.3f * ay / 5.5f : 1.6f + 8.4f * ay / 20.0f;
    pos_dist += std::fabs(O.x - D.pos.x) / k;
  }
  const float dmax = ClientParam::deviation_max;
  float p = (static_cast<float>(RunNet(DF_positioning::blocknet, threat, deviation / dmax, pos_dist / dmax)) - 0.1f) *
            1.25f;
  // Replaces the network's scale for forwards with one that starts from 0.5: an offensive
  // sensitivity of 0.4 and a p of 0.4 give 0.7.
  if (Forward(D)) p = (wm::FieldInfo.GetOffensiveSensitivity(O) + p) * 0.25f + 0.5f;

  // The bonuses for the widest attacker of the flank.
  const bool me_central_back = Central(me) && Back(me);
  // The bonus below is limited to the agent's own tasks and, when the agent is a central back, to
  // those of the backs. Other defenders keep the plain priority.
  if (!(defender == Agent::MyNumber || (me_central_back && Back(D)))) return p;
  if (!((O.y < 0.0f && IsLeftRole(D.rolename)) || (O.y > 0.0f && IsRightRole(D.rolename)) || Mid(D))) return p;
  Field& f = wm::FieldInfo;
  if (Back(D)) {
    const bool alone_with_opponent = f.NumNoneGoalieTeammatesInCone(D.pos, 0, 5, 360) == 0 &&
                                     f.NumOpponentsInCone(D.pos, 0, 4, 360) > 0 && Dist(O, me.pos) > 4.0f;
    if (!alone_with_opponent && O.x < 0.0f) {
      float miny = 0.0f, maxy = 0.0f;
      // The scan ends at the defendee, so he is compared only with the opponents listed before
      // him. The extremes start at 0, which means he must be wider than they are and also off the
      // middle line.
      for (int i = 0; i < f.num_opponents && f.their_behind[i] != defendee; ++i) {
        const TVector<float>& q = wm::GetPlayer(f.their_behind[i]).pos;
        miny = std::min(miny, q.y);
        maxy = std::max(maxy, q.y);
      }
      if ((O.y < 0.0f && O.y < miny) || (O.y > 0.0f && O.y > maxy)) {
        Log::rec.LogAction(5, "[Block] Priority increase for BackFielder surrounding their side attacker!");
        return p + 0.3f;
      }
      return p;
    }
  }
  if (!Mid(D)) return p;
  if (O.x > D.pos.x && f.NumNoneGoalieTeammatesInCone(D.pos, 0, 3, 360) == 0 &&
      f.NumOpponentsInCone(D.pos, 0, 4, 360) > 0 && Dist(O, me.pos) > 4.0f)
    return p;
  if (O.x < 35.0f && std::fabs(O.y) > 40.0f) return p;
  int nearest = defender;
  float nd = Dist(D.pos, O);
  for (int i = 0; i < f.num_teammates; ++i) {
    const Player& t = wm::GetPlayer(f.my_behind[i]);
    // Only the midfielder closest to the opponent earns the bonus, so that two of them are not
    // both drawn to him. The strict test leaves the defender as nearest on a tie.
    if (Mid(t) && Dist(t.pos, O) < nd) {
      nearest = f.my_behind[i];
      nd = Dist(t.pos, O);
    }
  }
  if (nearest != defender) return p;
  Log::rec.LogAction(5, "[Block] Priority increase for MidFielder surrounding their side attacker!");
  return p + 0.3f;
}

float DF_Arrangement::FormationPriority() {
  const Player& D = wm::GetPlayer(defender);
  pos_dist = Dist(dfpoint, D.pos);
  deviation = Dist(dfpoint, home);
  // Rated by the sensitivity at home alone; pos_dist and deviation are filled in for the record
  // and do not enter the result.
  float o = static_cast<float>(RunNet(DF_positioning::formationnet, wm::FieldInfo.GetDefensiveSensitivity(home)));
  // Values above 0.65 are compressed, which keeps holding the formation from outbidding urgent
  // tasks too easily: 0.9 becomes 0.75.
  if (o > 0.65f) o = 0.65f + 0.4f * (o - 0.65f);
  return o;
}

float DF_Arrangement::PressPriority() {
  const Player& D = wm::GetPlayer(defender);
  const TVector<float> O = wm::GetPlayer(defendee).pos;
  // Measures to the opponent himself as BlockPriority does, but without the factor 1.2, the
  // surcharge for an opponent behind the defender, or the flank bonuses.
  pos_dist = Dist(O, D.pos);
  deviation = std::min(Dist(dfpoint, home), Dist(O, home));
  const float dmax = ClientParam::deviation_max;
  float p = (static_cast<float>(RunNet(DF_positioning::pressnet, threat, deviation / dmax, pos_dist / dmax)) - 0.1f) *
            1.25f;
  if (Forward(D)) p = (wm::FieldInfo.GetOffensiveSensitivity(O) + p) * 0.25f + 0.5f;
  return p;
}

// ---------------------------------------------------------------------------------------
// Mark point

bool DF_Arrangement::getmarkposition(int n, int k, const TVector<float>& B, TVector<float>& point) {
  if (!Player::IsMyPlayer(n) || !Player::IsTheirPlayer(k)) return false;
  const Player& D = wm::GetPlayer(n);
  const Player& Op = wm::GetPlayer(k);
  const MySelf& me = wm::Self;
  const float mark_dist = ClientParam::mark_dist;
  const bool moving = Op.speed_valid() && Op.speed > 0.25f;

  TVector<float> o = Op.pos;
  // For an opponent who stands still or is already deep, P is the own goal post on the ball's
  // side. For one running farther out it is replaced by a point ahead on his run.
  TVector<float> P(-hl, B.y > 0.0f ? gw() / 2.0f : -gw() / 2.0f);
  if (Op.pos.x > -36.0f && moving) {
    const TVector<float> u = Unit(Op.vel);
    // Shifts the reference point one unit along the run divided by his decay, so a decay of 0.4
    // puts it 2.5 m ahead of him. A decay of 0 or less falls back to 1 to avoid a bad division.
    o = Op.pos + u / (Op.player_decay > 0.0f ? Op.player_decay : 1.0f);
    P = o + u * Op.player_speed_max;
  }
  const float r = std::min(std::max(Op.ActiveRadius(wm::situation.CurrentTime) + Op.player_speed_max, 0.0f), 5.0f);

  // e weighs the ball side against the goal side.
  const float s = (wm::FieldInfo.GetDefensiveSensitivity(o) - 0.5f) * 2.0f;
  // e rises with the sensitivity and has no jumps: it is 0.2 up to s 0.05, 0.5 at s 0.7 and 0.8 at
  // s 1. A larger e pulls the mark towards the ball, a smaller one towards the goal.
  float e;
  if (s < 0.05f) e = 0.2f;
  else if (s < 0.7f) e = 0.2f + 0.3f * (s - 0.05f) / 0.65f;
  else if (s < 0.9f) e = s - 0.7f + 0.5f;
  else e = s - 0.9f + 0.7f;
  e = std::min(std::max(e, 0.0f), 1.0f);

  TVector<float> q;
  // Where the place is less sensitive, the whole radius r is taken towards P. Where it is more
  // sensitive, the spot is a blend of two candidates, weighted by how far the agent stands from
  // the lines that join them to the ball.
  if (s <= 0.5f) {
    q = o + Unit(P - o) * r;
  } else {
    const TVector<float> A1 = o + Unit(P - o) * ((1.0f - e) * r);
    const float sr = std::sqrt(r);
    TVector<float> A2 = o.y > me.pos.y ? o + TVector<float>(0, sr) : o - TVector<float>(0, sr);
    if (!wm::PitchInfo.our_penalty_area.IsWithin(o)) A2 = o - TVector<float>(sr, 0);
    const float d1 = std::max(Line::FromTwoPoints(B, A1).dist(me.pos) - 1.0f, 0.1f);
    const Line l2 = Line::FromTwoPoints(B, A2);
    float d2 = std::max(l2.dist(me.pos) - 1.0f, 0.1f);
    if (!l2.InBetween(l2.Foot(me.pos), o, B)) d2 = 0.0f;
    // d1 is at least 0.1, so the divisor stays positive even when d2 has been set to 0. With d1 3
    // and d2 1, the spot lies three quarters of the way from A2 to A1.
    q = o + ((A1 - o) * d1 + (A2 - o) * d2) / (d1 + d2);
  }

  const TVector<float> u1 = Unit(B - q);
  const TVector<float> u2 = Unit(wm::PitchInfo.ourgoal - q);
  TVector<float> w = u2 * (0.5f * (1.0f - e)) + u1 * (0.5f * e);
  if (Op.pos.x > -30.0f && moving) {
    const Ray along(q, Op.vel.Angle());
    const Line Lr = Line::FromRay(along);
    // A defender practically on the opponent's running line keeps the balanced mix if he is ahead
    // of the run; if he is behind it, only the ball side counts.
    if (Lr.dist(D.pos) < D.kickable_area) {
      if (!along.InRightDir(Lr.Foot(D.pos))) w = u1 * e;
    } else if (Lr.HalfPlaneTest(D.pos) == Lr.HalfPlaneTest(B)) {
      w = u2 * (0.2f * (1.0f - e)) + u1 * (0.8f * e);
    } else {
      w = u2 * (0.8f * (1.0f - e)) + u1 * (0.2f * e);
    }
  }
  // Only the ratio of the weights matters, because the length is set here. If the two directions
  // cancel out, Unit gives zero and the mark falls on q itself.
  w = Unit(w) * mark_dist;

  if (n == Agent::MyNumber) {
    // Mark on the point the body already points at when that costs little.
    TVector<float> X;
    if (Ray(q, w.Angle()).intersection(Ray(me.PredictPos(1), me.bodyfacing), X)) {
      X -= q;
      const float limit = std::max(0.5f + mark_dist, std::min(Dist(B, q), Dist(me.pos, q))) * (1.0f - e);
      // Both vectors are offsets from q. The body-line point wins when it is within 1 m of the
      // planned one, or when it lies farther out but still below the limit, which shrinks as e
      // grows.
      if ((X - w).mod() < 1.0f || (X.mod() > w.mod() && X.mod() < limit)) w = X;
      Log::rec.LogAction(5, "Mark adjust");
    }
  }
  point = q + w;
  return true;
}

// ---------------------------------------------------------------------------------------
// Block point

bool DF_Arrangement::getblockposition(int n, int k, TVector<float>& point) {
  if (!Player::IsMyPlayer(n) || !Player::IsTheirPlayer(k)) return false;
  const Player& D = wm::GetPlayer(n);
  const Player& Op = wm::GetPlayer(k);
  TVector<float> p = Op.pos;
  float c = 0.0f;
  // While the ball is free, the opponent is expected at his interception point after that many
  // cycles. Otherwise he is taken where he stands, with no time for the defender to use
  // beforehand.
  if (wm::situation.BallFree) {
    p = Op.IT_inf.point;
    c = Op.IT_inf.cycles;
  }
  const TVector<float> v = Op.speed_valid() ? Op.vel : TVector<float>();
  if (!getblockpoint(n, k, p, D.pos, c, D.player_speed_max, 0.8f * Op.player_speed_max, v, point)) return false;
  // A standing teammate the opponent has already passed does not block behind himself.
  const float half_ka = D.kickable_area / 2.0f;
  // Point is already written when this returns false. The constructor keeps such a block valid and
  // only lowers its priority, so the point is still used.
  if (n != Agent::MyNumber && D.speed_valid() && D.speed < 0.25f && Op.pos.x < D.pos.x + half_ka &&
      Op.pos.x > -45.0f && point.x < D.pos.x + half_ka)
    return false;
  return true;
}

bool DF_Arrangement::getblockpoint(int n, int k, const TVector<float>& p, const TVector<float>& D, float c,
                                   float f, float g, const TVector<float>& v, TVector<float>& point) {
  const Player& Op = wm::GetPlayer(k);
  const MySelf& me = wm::Self;
  const float margin = ClientParam::block_margin;
  // R is the distance the defender covers before the opponent has the ball, but at least the block
  // margin. A larger R lets the shortcut to J apply sooner and shortens the chase in getsubpoint.
  const float R = std::max(f * c, margin);
  const float speed = v.mod();
  const float vdir = v.Angle();

  // Where his run goes.
  TVector<float> T;
  if (speed <= 0.4f || !GoalLineCrossing(p, v, T)) {
    // Without a usable run the target on the goal line leans to the nearer post: distances of 10
    // to the post at negative y and 30 to the other put T a quarter of the goal width from the
    // centre, on the negative side.
    const float w1 = Dist(p, TVector<float>(-hl, -gw() / 2.0f));
    const float w2 = Dist(p, TVector<float>(-hl, gw() / 2.0f));
    T = TVector<float>(-hl, w1 + w2 > 0.0f ? gw() * (w1 / (w1 + w2) - 0.5f) : 0.0f);
  }
  bool flag = false;
  if (c <= 5.0f && Dist(T, p) > 8.0f && speed > 0.3f && (vdir < -120.0f || vdir > 120.0f)) {
    GoalLineCrossing(p, v, T);  // running back, never parallel to the goal line
    // At this speed T is just one velocity step ahead. It gives u his running direction and also
    // bounds the stretch that getsubpoint may search.
    if (speed > 0.5f) T = p + v;
    flag = true;
  }
  // An opponent wide on the flank and already deep who still runs outward is expected to turn in,
  // so T becomes a point close to the own goal on his side.
  if (p.y < -20.0f && p.x < -40.0f && vdir > -170.0f && vdir < -120.0f) T = TVector<float>(-50, -10);
  if (p.y > 20.0f && p.x < -40.0f && vdir > 120.0f && vdir < 170.0f) T = TVector<float>(-50, 10);
  const TVector<float> u = Unit(T - p);

  if (n == Agent::MyNumber && flag) {
    const float gain = Op.dash_power_rate * ServerParam::max_power * Op.effort_max;
    const float dash = Skill::action.Max_DashEffect();
    // In front of him, on my body line.
    TVector<float> X;
    if (Ray(p, u.Angle()).intersection(Ray(me.pos, me.bodyfacing), X)) {
      // Both run towards X at growing speed. X is taken when the agent gets there while the
      // opponent has less than 1.3 m left; if the opponent has more left, or arrives first, the
      // search along his path follows.
      float dm = Dist(X, me.pos), dO = Dist(X, Op.pos), sm = me.speed, sO = Op.speed;
      // Both runners gain speed each cycle unless the motion parameters are degenerate;
      // the bound keeps such a race finite.
      for (int i = 0; i < 200 && dm > 0.0f && dO > 0.0f; ++i) {
        sm = std::min(sm + dash, me.player_speed_max);
        dm -= sm;
        sO = std::min(sO + gain, Op.player_speed_max);
        dO -= sO;
        if (dm < 0.0f) {
          if (dO < 1.3f) {
            point = X;
            Log::rec.LogAction(5, "[BLOCK] *Choosed Front Pos (%.2f,%.2f)*", X.x, X.y);
            return true;
          }
          break;
        }
        sm *= me.player_decay;
        sO *= Op.player_decay;
      }
    }
    // His path, cycle by cycle, and the first point of it I reach in time.
    Log::rec.LogAction(5, "[BLOCK] Opp Speed =%.2f", speed);
    Log::rec.LogAction(5, "[BLOCK] Opp it cycle=%.2f", c);
    TVector<float> path[16];
    const int ci = std::min(std::max(static_cast<int>(std::floor(c)), 0), 15);
    float s = speed;
    // Until he has the ball he is held at p, while his speed already builds up, so that the first
    // step after it starts from a realistic pace.
    for (int j = 0; j <= ci; ++j) {
      path[j] = p;
      s = std::min(s + gain, Op.player_speed_max) * Op.player_decay;
    }
    for (int j = ci + 1; j <= 15; ++j) {
      // With the ball he is allowed only 0.9 of his top speed, and the decay is applied after the
      // step, as for the agent's own run below.
      const float s2 = std::min(s + gain, 0.9f * Op.player_speed_max);
      path[j] = path[j - 1] + u * s2;
      // Keeps the predicted points short of the own goal line by his kickable area, so the agent
      // is not sent behind the goal.
      path[j].x = std::max(path[j].x, -hl + Op.kickable_area);
      s = s2 * Op.player_decay;
    }
    for (int j = ci + 1; j <= 15; ++j) {
      path[j] += u * 0.4f;
      if (Op.pos.y < -9.0f && vdir < 0.0f) {
        path[j] -= u * 0.2f;
        path[j].y += 0.3f;
      }
      if (Op.pos.y > -9.0f && vdir > 0.0f) {
        path[j] -= u * 0.2f;
        path[j].y -= 0.3f;
      }
      Log::rec.LogAction(5, "[BLOCK] Target Pos[%d] (%.2f,%.2f)", j, path[j].x, path[j].y);
    }
    // Takes the smallest K for which the agent can be at path[K] within K cycles, so he is met as
    // early as possible. If no K up to 15 works, the code falls through to the general solution
    // below.
    for (int K = ci + 1; K <= 15; ++K) {
      TVector<float> pos = D;
      float sp = me.vel.mod();
      for (int cyc = 0; cyc < K; ++cyc) {
        // A target more than 15 degrees off the body direction costs the first cycle for a turn.
        // The agent then only drifts with its present velocity and keeps part of its speed in the
        // new direction.
        if (cyc == 0 && std::fabs(NormalizeAngle((path[K] - D).Angle() - me.bodyfacing, -180.0f)) > 15.0f) {
          if (sp > 0.05f) pos += me.vel;
          const TVector<float> uu = Unit(path[K] - D);
          sp = TVector<float>(uu.x * me.vel.x * me.player_decay, uu.y * me.vel.y * me.player_decay).mod();
        } else {
          sp = std::min(sp + dash, me.player_speed_max);
          pos += Unit(path[K] - pos) * sp;
          sp *= me.player_decay;
        }
        // Being within 0.8 of the kickable area counts as arrived, which leaves a little reserve
        // against errors in the simulated run.
        if (Dist(pos, path[K]) < 0.8f * me.kickable_area) {
          point = path[K];
          Log::rec.LogAction(5, "[BLOCK] *Choosed Calculated Pos (%.2f,%.2f)*", point.x, point.y);
          return true;
        }
      }
    }
  }

  const TVector<float> J = p + u * margin;
  // If the defender can already be at J in time, no search is needed. The test on g also keeps the
  // speed ratio f / g from dividing by almost 0.
  if (Dist(J, D) <= R || g < 0.01f) {
    point = J;
    return true;
  }
  const bool found = getsubpoint(T, J, D, f / g, R, point);
  if (n == Agent::MyNumber) {
    // Onto my body line when that costs little.
    const Rect& area = wm::PitchInfo.pitch_area;
    if (flag) {
      TVector<float> X;
      // The body line is used only if its crossing with the run lies on the pitch, ahead within 20
      // degrees and less than 3 m from the planned point.
      if (Ray(me.pos, me.bodyfacing).intersection(Ray(J, vdir), X) && area.IsWithin(X) && Dist(X, point) < 3.0f &&
          std::fabs(NormalizeAngle((X - me.pos).Angle() - me.bodyfacing, -180.0f)) < 20.0f)
        point = X;
    } else {
      OntoMyBodyLine(point);
    }
  }
  return found;
}

void DF_Arrangement::OntoMyBodyLine(TVector<float>& point) {
  const MySelf& me = wm::Self;
  if (!(std::fabs(NormalizeAngle((point - me.pos).Angle() - me.bodyfacing, -180.0f)) < 25.0f)) return;
  const Rect& area = wm::PitchInfo.pitch_area;
  // Aims along the present body direction, 1 m farther than the point is from the next predicted
  // position, so the agent can dash without turning first. If that leaves the pitch, the crossing
  // with the pitch edge serves instead.
  const TVector<float> Y = me.pos + Polar2Vector(Dist(point, me.PredictPos(1)) + 1.0f, me.bodyfacing);
  TVector<float> Z;
  if (area.IsWithin(Y)) {
    point = Y;
    Log::rec.LogAction(5, "BLK adjust");
  } else if (area.RayIntersection(Ray(me.pos, me.bodyfacing), Z)) {
    point = Z;
    Log::rec.LogAction(5, "BLK adjust");
  }
}

bool DF_Arrangement::getsubpoint(const TVector<float>& T, const TVector<float>& J, const TVector<float>& D, float w,
                                 float r, TVector<float>& point) {
  const float t = Dist(D, J);
  // theta is the angle at J between the defender and the opponent's way. The unknown G is the
  // stretch he runs from J until the defender, with a start of r and w times his speed, can meet
  // him: the distance from D to that point equals r + w * G.
  const float theta = (D - J).Angle() - (T - J).Angle();
  const float ct = std::cos(theta * kDeg2Rad);
  const float A = 1.0f - w * w;
  const float F = t * t - r * r;
  const float len = Dist(J, T);
  bool solved = false;
  float G = 0.0f;
  // At nearly equal speeds the quadratic term vanishes and dividing by A would blow up, so the
  // linear form is solved. With t 10, a right angle and r 2, G is 96 / 4 = 24, and the distance 26
  // indeed equals 2 + 24.
  if (std::fabs(A) < 0.01f) {
    if (t * ct + r > 0.01f) {
      G = F / (2.0f * (t * ct + r));
      solved = true;
    }
  } else {
    const float b = 2.0f * r * w + 2.0f * t * ct;
    const float disc = b * b - 4.0f * A * F;
    if (disc >= 0.0f) {
      const float g1 = (b - std::sqrt(disc)) / (2.0f * A), g2 = (b + std::sqrt(disc)) / (2.0f * A);
      const float lo = std::min(g1, g2), hi = std::max(g1, g2);
      // The smaller positive root is the earliest meeting. If it is not positive, the larger one
      // is used, provided that it is not negative; otherwise there is no solution.
      if (lo > 0.0f) {
        G = lo;
        solved = true;
      } else if (hi >= 0.0f) {
        G = hi;
        solved = true;
      }
    }
  }
  // A meeting beyond T is no use, as the run is followed only that far. The caller then gets false
  // along with the midpoint of J and T as a fallback.
  if (solved && G >= len + 0.01f) solved = false;
  if (!solved) {
    point = (J + T) / 2.0f;
    return false;
  }
  // A path of no length: the point is its start.
  point = len > 0.0f ? J + (T - J) * (G / len) : J;
  return true;
}

// ---------------------------------------------------------------------------------------
// Formation point

TVector<float> DF_Arrangement::DefensivePointOf(int n) {
  return adjusted_defensivepoint(wm::formation.GetDefensivePoint(NextBall(), n), n);
}

// Applies the numbered rules one after another to the formation point. Each rule sees P as the
// earlier ones left it, so their order is part of the result. The opponent k matters only in rule
// 3, and many conditions look at the agent's own role, not at that of n.
TVector<float> DF_Arrangement::adjusted_defensivepoint(TVector<float> P, int n, int k) {
  if (!Player::IsMyPlayer(n)) return P;
  const Player& N = wm::GetPlayer(n);
  if (BlankRole(N)) return P;
  const MySelf& me = wm::Self;
  const TVector<float> B = NextBall();
  const TVector<float> ball = wm::ball.pos;
  const bool TF = Skill::tackle.TackableForward();
  const bool meBack = Back(me), meMid = Mid(me), meCentral = Central(me);
  const bool me35 = Role3or5(me);
  Field& f = wm::FieldInfo;

  // 2: a back.
  if (Back(N)) {
    if (meBack && !TF && n != Agent::MyNumber) {
      if (me.pos.x < pal - hl) {
        if (Dist(f.TheirPlayer_Close2Me(0).pos, me.pos) > 0.7f && -hl < B.x && B.x < P.x) {
          P.x = B.x;
          if (std::fabs(P.y) > gaw / 2.0f) P.y *= 0.9f;
        }
      } else {
        // Holds the other back slightly behind his present place, so he does not move up while the
        // agent, also a back, has no forward tackle available.
        if (N.pos.x <= P.x) P.x = N.pos.x - 0.1f;
        if (std::fabs(P.y) > gaw / 2.0f) P.y *= 0.9f;
        else if (meCentral || me35) P.y *= 0.7f;
      }
    } else if (!TF && meMid && ball.x < P.x && Dist(me.pos, ball) > 0.7f) {
      P.x = B.x < P.x ? B.x : P.x - 0.1f;
      if (std::fabs(P.y) > gaw / 2.0f) P.y *= 0.9f;
    }
  }
  // 3: a midfielder.
  if (Mid(N)) {
    float x_ref = -36.0f;
    for (int i = 1; i <= 11; ++i) {
      const Player& t = wm::MyPlayer(i);
      // The loop does not stop at the first hit: with several matching backs, the one with the
      // highest number decides x_ref. Without any it remains at -36.
      if (Back(t) && !Mid(t)) x_ref = t.pos.x >= B.x ? B.x : N.pos.x;
    }
    if (meBack && !TF) {
      if (N.pos.x - 2.0f <= me.pos.x || N.pos.x - 1.0f <= P.x || me.pos.x <= pal - hl) {
        if (me35) {
          P.y /= 1.5f;
          // Puts the point 1 m farther back if that still lands within half a metre in front of
          // the goal line; in the other cases it is set exactly half a metre in front of it.
          P.x = (-hl < P.x - 1.0f && P.x - 1.0f < 0.5f - hl) ? P.x - 1.0f : 0.5f - hl;
        } else {
          // A formation task has no opponent: 0 stands in for his x.
          const float opp_x = Player::IsTheirPlayer(k) ? wm::GetPlayer(k).pos.x : 0.0f;
          P.x = std::min(std::min(P.x, N.pos.x), std::min(opp_x, B.x));
        }
      } else {
        if (me.pos.x > (pal - hl) / 1.3f) P.y *= 0.9f;
        else P.y /= 1.2f;
      }
    } else if (!TF) {
      P.x = x_ref < P.x - 3.0f ? P.x - 1.0f : P.x - 3.0f;
      if (!meCentral && std::fabs(me.pos.y) > gaw / 2.0f) P.y *= 0.9f;
    }
  }
  // 4, 5: the agent a back, the ball near the own penalty area.
  if (meBack && !meCentral && B.x < -27.0f && P.x > pal - hl + 3.0f && !TF) {
    // The sum in brackets is negative, so dividing by 1.01 moves the point slightly forward, while
    // the 0.95 in rule 5 moves it farther back.
    P.x = (pal - hl - 1.0f) / 1.01f;
    P.y *= 0.9f;
  }
  if (meBack && (me35 || meCentral) && B.x < -20.0f && P.x > (pal - hl + 3.0f) * 1.01f && !TF) {
    P.x = (pal - hl - 1.0f) / 0.95f;
    P.y *= 0.6f;
  }
  // 6, 7: deep in the own penalty area.
  const bool deep = 0.5f - hl < P.x && P.x < pal - hl - 13.0f && ball.x < pal - hl - 12.0f && !TF;
  if (meBack && (me35 || meCentral) && deep) {
    P.x = 0.5f - hl;
    P.y /= 1.05f;
  }
  const bool deep2 = 0.5f - hl < P.x && P.x < pal - hl - 13.0f && ball.x < pal - hl - 12.0f && !TF;
  // The condition is computed anew because rule 6 may have moved P.x to exactly 0.5 - hl. The
  // strict comparison then fails, so rule 7 does not act on top of rule 6.
  if (meBack && !meCentral && deep2) {
    P.x = 0.1f - hl;
    P.y /= 1.05f;
  }
  // 8: the agent a midfielder behind the ball.
  if (meMid && ((Dist(me.pos, B) > 1.5f && B.x < me.pos.x && P.x > B.x) || me.pos.x < (pal - hl) / 2.0f))
    P = TVector<float>(B.x, P.y * 0.9f);
  // 9: the ball comes back to me.
  const float dyB = std::fabs(B.y - me.pos.y), dyBall = std::fabs(ball.y - me.pos.y);
  if (!TF && B.x < ball.x && dyB < dyBall && dyB <= 1.0f && f.NumTeammatesInCone(me.pos, 0, 2, 360) < 1 &&
      P.x < B.x && Player::IsTheirPlayer(wm::situation.BallController))
    P = B;
  // 10, 11: the backs stay behind the ball.
  auto behind_ball = [&]() { P.x = (P.x > 10.0f - hl || B.x - 2.0f > 5.0f - hl) ? B.x - 2.0f : 5.0f - hl; };
  // With a half length of 52.5, a ball at x -40 puts the point at -42. With the ball at -46 and
  // the point at -44 it becomes -47.5, which is 5 m off the goal line.
  if (meBack && meCentral && P.x > B.x - 2.0f) {
    behind_ball();
    if (std::fabs(P.y) > 6.0f) P.y *= 0.9f;
  }
  if (meBack && !meCentral && B.x < -36.0f) {
    behind_ball();
    if (std::fabs(P.y) > 16.0f) P.y *= 0.9f;
  }
  // 12: their central forward has the ball.
  const int controller = wm::situation.BallController;
  if (Player::IsTheirPlayer(controller)) {
    const Player& c = wm::GetPlayer(controller);
    if (Forward(c) && Central(c) && (Agent::MyNumber == 3 || Agent::MyNumber == 5 || meCentral))
      P = TVector<float>(B.x - 0.5f, P.y * 0.6f);
  }
  // 13: an opponent close to n.
  if (f.NumOpponentsWithin(3.35f, N.pos) > 0) {
    const int near = std::min(f.NumOpponentsWithin(4.35f, N.pos), f.num_opponents);
    int nearest = -1;
    float nd = 1e9f;
    for (int i = 0; i < near; ++i) {
      const int m = f.their_me[i];
      const float d = Dist(wm::GetPlayer(m).pos, N.pos);
      if (d < nd) {
        nd = d;
        nearest = m;
      }
    }
    // Often leaves P as it is: satellite_defend changes it only for a back, with their player in
    // control of the ball and the defender close to the opponent.
    if (nearest > 0) P = satellite_defend(P, n, nearest);
  }
  // 14: a back's point is never ahead of the ball.
  if (Back(N)) P.x = std::min(P.x, ball.x);
  return P;
}

TVector<float> DF_Arrangement::satellite_defend(TVector<float> P, int n, int k) {
  if (!Player::IsMyPlayer(n) || !Back(wm::GetPlayer(n)) || !Player::IsTheirPlayer(k)) return P;
  const int c = wm::situation.BallController;
  if (!Player::IsTheirPlayer(c)) return P;
  const TVector<float> B = NextBall();
  const TVector<float> K = wm::GetPlayer(k).pos;
  const TVector<float> N = wm::GetPlayer(n).pos;
  const TVector<float> ball = wm::ball.pos;
  // The second angle opens the cover towards the ball; within 0.7 m of the ball the
  // cosine's argument would leave [-1, 1], and there it closes to 0.
  const float dKB = Dist(K, B);
  // For an opponent 1.4 m from the ball this is acos(0.5), or 60 degrees, and it approaches 90 as
  // the distance grows.
  const float b = std::acos(dKB > 0.7f ? 0.7f / dKB : 1.0f) * kRad2Deg;
  // Gives the angle measured from the y axis: equal offsets give 45 degrees. Nearly level y values
  // are answered with 90 directly, which avoids dividing by almost 0.
  auto atan_deg = [](float dx, float dy) { return dy < 0.1f ? 90.0f : std::atan(dx / dy) * kRad2Deg; };
  const float a = atan_deg(std::fabs(B.x - K.x), std::fabs(B.y - K.y));
  const float s1 = std::fabs(0.7f * SinDeg(a)), c1 = std::fabs(0.7f * CosDeg(a));
  const float s2 = std::fabs(0.7f * SinDeg(a + b)), c2 = std::fabs(0.7f * CosDeg(a + b));
  TVector<float> choice;
  // An opponent without the ball is covered from a point 0.7 m from him on the ball's side. If he
  // has it himself, the point is placed behind the ball, towards the own goal, instead.
  if (c != k) {
    const float sx = B.x - K.x >= 0.0f ? 1.0f : -1.0f, sy = B.y - K.y >= 0.0f ? 1.0f : -1.0f;
    choice = sx > 0.0f ? K + TVector<float>(sx * s1, sy * c1) : K + TVector<float>(sx * s2, sy * c2);
  } else {
    const TVector<float> cand1(B.x - s1, K.x > B.x ? B.y : B.y - c1);
    const TVector<float> cand2(B.x - s2, B.y - c2);
    choice = K.x < B.x ? cand2 : cand1;
  }
  Scenario line;
  // The chosen point replaces P only deep in the own half, with the defender within 1.5 m of the
  // opponent, level with the ball to less than 1 m, and at most one teammate already on the
  // opponent.
  if ((line.getMyOffsideLine() < pal - hl - 6.5f || ball.x < pal - hl - 6.5f) &&
      wm::FieldInfo.NumTeammatesWithin(0.7f, K) <= 1 && Dist(N, K) < 1.5f && std::fabs(N.x - ball.x) < 1.0f)
    P = choice;
  return P;
}

bool DF_Arrangement::getpressposition(int n, int k, TVector<float>& point) {
  if (!Player::IsMyPlayer(n) || !Player::IsTheirPlayer(k)) return false;
  if (wm::FieldInfo.IsBlocked(k)) {
    // With the opponent already blocked, the presser goes for the ball's next control point
    // instead of standing in his way a second time.
    point = NextBall();
    return true;
  }
  // His way to the own goal: along the line from the presser through him, to where it
  // meets the own goal line, kept between the posts (a line that never meets the goal
  // line, or meets it behind him, leads to the goal centre). The point stands a block
  // margin in front of him on that way.
  const TVector<float> K = wm::GetPlayer(k).pos;
  const TVector<float> N = wm::GetPlayer(n).pos;
  const float half_goal = ServerParam::goal_width / 2.0f;
  TVector<float> T = wm::PitchInfo.ourgoal;
  if (K.x - N.x < -0.001f) {
    // Extends the line from the presser through the opponent. From (0, 0) through (-10, 2) with a
    // half length of 52.5 it meets the goal line at y 10.5, which the next step pulls in to the
    // post.
    const float y = N.y + (K.y - N.y) * (-hl - N.x) / (K.x - N.x);
    T = TVector<float>(-hl, std::min(std::max(y, -half_goal), half_goal));
  }
  point = K + Unit(T - K) * ClientParam::block_margin;
  // The agent itself presses on its body line when that costs little.
  if (n == Agent::MyNumber) OntoMyBodyLine(point);
  return true;
}

// ---------------------------------------------------------------------------------------
// The assignment

void DF_positioning::ResetBuffer() {
  // Only the counters are cleared. Old arrangements stay in the pool until they are overwritten,
  // so entries from num on must not be read.
  num = 0;
  target_size = 0;
  depth = 0;
  num_blocks = 0;
}

bool DF_positioning::AddDF_Arrangement(const DF_Arrangement& a) {
  // Blocks are exempt from the 0.4 limit, so that the ball holder can still be given a defender
  // when each candidate is poorly placed.
  if (!a.valid || (a.priority < 0.4f && a.dftype != DF_Block)) return false;
  if (num >= kPool) return false;  // the pool is full: later offers are refused
  pool[num] = a;
  order[num] = num;
  ++num;
  Log::rec.LogAction(5,
                     "Add arrangement defender %d defendee %d pos_dist %.2f threat %.2f deviation %.2f point "
                     "(%.2f %.2f) priority %.2f",
                     a.defender, a.defendee, a.pos_dist, a.threat, a.deviation, a.dfpoint.x, a.dfpoint.y,
                     a.priority);
  return true;
}

bool DF_positioning::MakeDefenseDecision() {
  ResetBuffer();
  // Leaves with an empty pool, so GetAssignment must not be consulted after this false.
  if (IsForwardRole(wm::Self.rolename)) return false;
  Field& f = wm::FieldInfo;
  const Situation& s = wm::situation;
  const BaseTacticAction& ta = wm::tacticmanager.CurrentAction();
  const int me = Agent::MyNumber;
  auto skipped = [&](int k) { return s.IsControllerOrFutureController(k) && s.gamestate == GS_Their_Set_Play; };

  for (int i = 0; i < f.num_opponents; ++i) {
    const int k = f.their_me[i];
    if (skipped(k)) continue;
    DF_Arrangement a(me, k);
    if (ta.kind == TAK_Mark && ta.GetPassReceiver() == s.FutureController && ta.GetPassReceiver() == k) {
      a.priority += 0.1f;
      Log::rec.LogAction(38, "taction - block %d", k);
    }
    AddDF_Arrangement(a);
  }
  DF_Arrangement home(me, DF_Arrangement::kFormationTask);
  if (ta.kind == TAK_PosPoint || ta.kind == TAK_PosRegion) {
    // Added before the offer, so the tactic can also carry a weak task over the 0.4 limit: 0.35
    // becomes 0.45 and is accepted.
    home.priority += 0.1f;
    Log::rec.LogAction(38, "taction - Pos");
  }
  AddDF_Arrangement(home);

  for (int j = 0; j < f.num_teammates; ++j) {
    const int m = f.my_me[j];
    if (m == me) continue;
    const Player& t = wm::GetPlayer(m);
    // The goalie, forwards and players with a blank role take no part in the sharing. Each of the
    // others also offers a formation task, which gives the search a way to leave him without an
    // opponent.
    if (t.is_goalie || m == f.our_goalie || BlankRole(t) || Forward(t)) continue;
    for (int i = 0; i < f.num_opponents; ++i) {
      const int k = f.their_me[i];
      if (skipped(k)) continue;
      AddDF_Arrangement(DF_Arrangement(m, k));
    }
    AddDF_Arrangement(DF_Arrangement(m, DF_Arrangement::kFormationTask));
  }
  return num > 0 && Do_arranging();
}

void DF_positioning::SortArrangements() {
  // Descending priority; of equal priorities the one offered first stays first.
  std::stable_sort(order, order + num, [this](int a, int b) { return pool[a].priority > pool[b].priority; });
}

bool DF_positioning::Do_arranging() {
  SortArrangements();
  // Favours the leading block over combinations without it. The entry is already first, so raising
  // a positive priority here does not disturb the descending order the search relies on.
  if (num > 0 && pool[order[0]].dftype == DF_Block) pool[order[0]].priority *= 1.1f;
  target_size = 0;
  // Counts the different defenders among the accepted offers. This is the number of slots to fill,
  // so a teammate whose offers were all refused does not make the search fail.
  for (int i = 0; i < num; ++i) {
    bool seen = false;
    for (int j = 0; j < i && !seen; ++j) seen = pool[order[j]].defender == pool[order[i]].defender;
    if (!seen) ++target_size;
  }
  for (int i = 0; i < num; ++i) num_conflicts[i] = 0;
  for (int i = 0; i < num; ++i) {
    for (int j = i + 1; j < num; ++j) {
      if (!pool[order[i]].IsMutex(pool[order[j]])) continue;
      // Conflicts are stored as places in the sorted order, not as pool indices, and on both
      // sides. They become stale as soon as order is sorted again.
      if (num_conflicts[i] < kConflicts) conflicts[i][num_conflicts[i]++] = j;
      if (num_conflicts[j] < kConflicts) conflicts[j][num_conflicts[j]++] = i;
    }
  }
  depth = 0;
  num_blocks = 0;
  best_sum = 0.0f;
  Searchfor_Scheme(0.0f);
  // A sum still at 0 means no complete combination was recorded, so best holds nothing usable and
  // the caller is told false.
  if (best_sum == 0.0f) {
    Log::rec.LogAction(5, "no solution!");
    return false;
  }
  for (int i = 0; i < target_size; ++i) {
    const DF_Arrangement& a = pool[order[best[i]]];
    if (a.dftype == DF_Formation)
      Log::rec.LogAction(5, "%d formation with %.2f %d", a.defender, a.priority, best[i]);
    else
      Log::rec.LogAction(5, "%d-%d with %.2f %d", a.defender, a.defendee, a.priority, best[i]);
  }
  return true;
}

float DF_positioning::PathPriority(int i) const {
  if (i >= num) return 0.0f;
  // The value depends on num_blocks at the moment of the call, because a press counts differently
  // once a block is on the path.
  return pool[order[i]].QueryPriority(num_blocks > 0);
}

// Fills the slots depth first, with places that increase from slot to slot, so each combination is
// tried in one order only. acc is the sum so far. On return depth, num_blocks and the valid flags
// are as they were at entry, which the loops further up depend on.
void DF_positioning::Searchfor_Scheme(float acc) {
  const int b = depth;
  const int c = target_size;
  if (b >= c) return;
  const int i0 = b == 0 ? 0 : path[b - 1] + 1;
  // The upper limit leaves enough entries for the slots still open: with 10 offers, 4 slots and
  // slot 1 being filled, i ends at 7, so 8 and 9 remain.
  for (int i = i0; i <= b + num - c; ++i) {
    DF_Arrangement& a = pool[order[i]];
    if (!a.valid) continue;
    path[b] = i;
    const float p = PathPriority(i);
    if (b + 1 == c) {
      if (acc + p > best_sum) {
        best_sum = acc + p;
        for (int j = 0; j < c; ++j) best[j] = path[j];
      }
      return;  // the order is descending: nothing later in this slot does better
    }
    // Adds up this entry and those right after it, one for each open slot, ignoring conflicts.
    // With acc 0.8 and 0.7, 0.6 and 0.5 to follow, the bound is 2.6. Later entries rank lower, so
    // the loop is ended, not just this step.
    if (acc < best_sum) {
      float u = acc;
      for (int j = i; j < i + c - b; ++j) u += PathPriority(j);
      // Nothing below can beat the best: a better combination must be strictly larger.
      if (best_sum >= u) break;
    }
    depth = b + 1;
    int disabled[kConflicts];
    int count = 0;
    for (int j = 0; j < num_conflicts[i]; ++j) {
      const int q = conflicts[i][j];
      // Notes only the entries this level itself switches off. One disabled by an outer level must
      // stay off when this level restores its own, or a conflicting task could enter the path.
      if (q > i && pool[order[q]].valid) {
        pool[order[q]].valid = false;
        disabled[count++] = q;
      }
    }
    // Must be raised before the recursion, since PathPriority reads it for the entries below, and
    // lowered again afterwards.
    if (a.dftype == DF_Block) ++num_blocks;
    Searchfor_Scheme(acc + p);
    for (int j = 0; j < count; ++j) pool[order[disabled[j]]].valid = true;
    if (a.dftype == DF_Block) --num_blocks;
    depth = b;
  }
}

// Returns a reference into the pool, so it holds only until the next decision refills it. If the
// agent has no task, the top entry is marked invalid and returned: callers must check valid before
// using the point.
DF_Arrangement& DF_positioning::GetAssignment() {
  for (int i = 0; i < target_size; ++i) {
    DF_Arrangement& a = pool[order[best[i]]];
    if (a.defender == Agent::MyNumber) return a;
  }
  DF_Arrangement& first = pool[order[0]];
  first.valid = false;
  return first;
}

float DF_positioning::Getmarkpriority(float threat, float deviation, float distance) {
  const float dmax = ClientParam::deviation_max;
  // Uses the same network and scaling as MarkPriority but without its floor and position rules, so
  // an output of 0 gives -0.125 here.
  return (static_cast<float>(RunNet(marknet, threat, deviation / dmax, distance / dmax)) - 0.1f) * 1.25f;
}

void DF_positioning::ResetPressPriority() {
  for (int i = 0; i + 1 < num; ++i)
    if (pool[i].dftype == DF_Press) pool[i].priority = pool[i].block_priority;
}

void DF_positioning::printout_defenseactions() {
  const int t = wm::situation.CurrentTime;
  if (t < 630 || t > 650) return;
  char name[64];
  std::snprintf(name, sizeof name, "DefenseActionpool_%d", Agent::MyNumber);
  // The first cycle of the window starts the file afresh and the later ones append, so a run that
  // misses cycle 630 adds to whatever an earlier one left.
  std::FILE* out = std::fopen(name, t == 630 ? "w" : "a");
  if (out == nullptr) return;
  if (t == 630) std::fprintf(out, "Defender %d\n", Agent::MyNumber);
  std::fprintf(out, "----------------------------------------------\n");
  std::fprintf(out, "Cycle %d at (%.2f %.2f) facing %.2f\n", t, wm::Self.pos.x, wm::Self.pos.y, wm::Self.bodyfacing);
  static const char* const kinds[] = {"mark ", "block", "formation   "};
  for (int i = 0; i < num; ++i) {
    const DF_Arrangement& a = pool[order[i]];
    std::fprintf(out, i < 10 ? "0%d: " : "%d: ", i);
    std::fprintf(out, "defender %d ", a.defender);
    // The table is indexed by the type's value, so its order has to follow the enumeration. Types
    // outside it, such as a press beyond the third value, print as empty text.
    std::fprintf(out, "dftype %s ", a.dftype >= 0 && a.dftype <= 2 ? kinds[a.dftype] : "");
    std::fprintf(out, "priority %.4f dfpoint (%2.2f,%2.2f) ", a.priority, a.dfpoint.x, a.dfpoint.y);
    // Turns the overall player number into the number within their team: 14 is printed as 3.
    std::fprintf(out, "against %2d\n", a.defendee - 11);
  }
  std::fprintf(out, "Optimal Scheme: ");
  for (int i = 0; i < target_size; ++i) std::fprintf(out, "%d ", best[i]);
  std::fprintf(out, "\n");
  std::fclose(out);
}
