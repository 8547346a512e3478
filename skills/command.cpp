#include "skills/command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/netif.h"
#include "runtime/serverparam.h"
#include "runtime/smp_func.h"
#include "worldmodel/worldmodel.h"

namespace {

// What the sender reads of the world model: the agent's body, the ball as the agent
// sees it, the play mode, the clock and the server's counters of sense_body.
namespace ownstate {

enum { kBeforeKickOff = PM_Before_Kick_Off, kOurGoalKick = PM_My_Goal_Kick };

struct Body {
  float bodydir, speed, stamina, effort, decay, speed_max, dash_power_rate, inertia_moment,
      size, kickable_margin;
};

struct BallSeen {
  float direction;  // global direction from the agent
  float distance;
  bool kickable;
};

struct Counts {
  int turn = 0, dash = 0, kick = 0, turn_neck = 0, say = 0, tackle = 0;
};

Body Me() {
  const MySelf& s = wm::Self;
  return Body{s.bodyfacing,      s.speed,          s.stamina,         s.effort,
              s.player_decay,    s.player_speed_max, s.dash_power_rate, s.inertia_moment,
              s.player_size,     s.kickable_margin};
}
BallSeen Ball() { return BallSeen{wm::ball.global_dir, wm::ball.distance, wm::ball.kickable}; }
int PlayMode() { return wm::situation.PlayMode; }
bool ClockStopped() { return wm::situation.ClockStopped; }

// The sense_body of the current cycle, when it has arrived.
const SenseBodyInfo* SenseBodyNow() {
  const int now = wm::CurrentCycle();
  const SenseBodyInfo& info = Perceptron::sensory.GetSenseBodyInfo(now);
  return info.time == now ? &info : nullptr;
}
// The player the server says the agent attends to (-1 none).
int AttendedPlayer() {
  const SenseBodyInfo* info = SenseBodyNow();
  return info != nullptr ? info->focustarget : -1;
}
// A tackle of the agent still holds it.
bool FrozenByTackle() {
  const SenseBodyInfo* info = SenseBodyNow();
  return info != nullptr && info->tackleexpires > 0;
}
bool SenseBodyCounts(int, Counts& out) {
  const SenseBodyInfo* info = SenseBodyNow();
  if (info == nullptr) return false;
  out.turn = info->turncount;
  out.dash = info->dashcount;
  out.kick = info->kickcount;
  out.turn_neck = info->turnneckcount;
  out.say = info->saycount;
  out.tackle = info->tacklecount;
  return true;
}
void SetSentViewWidth(VIEWWIDTH width) { Perceptron::sensory.RequestedWidth = width; }
// The goalkeeper holds the ball: from its catch until the free kick is taken (a goal kick
// places the ball instead).
bool HoldsBall() {
  const Situation& s = wm::situation;
  return ClientParam::goalie && s.GoalieKickMode && s.PlayMode != PM_Play_On && s.PlayMode != PM_My_Goal_Kick &&
         s.PlayMode != PM_Before_Kick_Off;
}
TVector<float> Pos() { return wm::Self.pos; }

}  // namespace ownstate

// The server keeps a held ball in front of the goalkeeper's body, player size + ball size
// from its centre. Is it in the field with the keeper at `pos` facing `body`?
bool HeldBallInField(const TVector<float>& pos, float body) {
  const TVector<float> ball = pos + Polar2Vector(ownstate::Me().size + ServerParam::ball_size, body);
  return std::fabs(ball.x) <= ServerParam::semi_pitch_length && std::fabs(ball.y) <= ServerParam::semi_pitch_width;
}

float Clip(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// Stamina-relevant power. A backward dash goes to the server as a dash of the same size
// in direction 180, which costs what a forward one costs (the old rule of twice the
// power applied to a negative power, which the server now clamps to nothing).
float CostOf(float power) { return std::fabs(power); }

TVector<float> Polar(float length, float degrees) {
  return TVector<float>(length, 0.0f).Rotate(degrees);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Command
// ---------------------------------------------------------------------------------------

void Command::Made(CMDType kind) {
  type = kind;
  cycle = wm::CurrentCycle();
}

void Command::dash(float power) {
  param1 = power;
  Made(CMD_dash);
}

void Command::turn(float moment) {
  param2 = moment;
  Made(CMD_turn);
}

void Command::kick(float power, float direction) {
  param1 = power;
  param2 = direction;
  Made(CMD_kick);
}

void Command::move(float x, float y) {
  param1 = x;
  param2 = y;
  Made(CMD_move);
}

void Command::turn_neck(float moment) {
  param2 = Clip(moment, ServerParam::min_neck_moment, ServerParam::max_neck_moment);
  Made(CMD_turn_neck);
}

void Command::stay(float direction) {
  param2 = direction;
  Made(CMD_stay);
}

void Command::Tackle(float power) {
  param1 = power;
  Made(CMD_tackle);
}

void Command::PointTo(float a, float b) {
  param2 = a;
  param1 = b;
  Made(CMD_pointto);
}

void Command::Attentionto(int number) {
  param1 = static_cast<float>(number);
  Made(CMD_attentionto);
}

void Command::donothing() {
  Made(CMD_donothing);
}

void Command::change_view() {
  Made(CMD_change_view);
}

void Command::disconnect() {
  Made(CMD_disconnect);
}

void Command::say(const char* text) {
  std::snprintf(StringBuffer::cmdbuf, StringBuffer::size, "(say \"%s\")",
                text != nullptr ? text : "");
  Made(CMD_say);
}

void Command::seize(float direction) {
  if (!ClientParam::goalie) my_error("Only goalies can catch");
  if (ownstate::PlayMode() == ownstate::kBeforeKickOff) return;
  param2 = direction;
  Made(CMD_catch);
}

// ---------------------------------------------------------------------------------------
// Actions: start-up messages
// ---------------------------------------------------------------------------------------

void Actions::send_init_message() {
  char* out = StringBuffer::cmdbuf;
  const int size = StringBuffer::size;
  if (ClientParam::IP_reconnect > 0) {
    std::snprintf(out, size, "(reconnect %s %d)", Perceptron::MyTeamName, ClientParam::IP_reconnect);
  } else if (ClientParam::goalie) {
    std::snprintf(out, size, "(init %s (version %.2f) (goalie))", Perceptron::MyTeamName,
                  static_cast<double>(ProtocolVersion));
  } else {
    std::snprintf(out, size, "(init %s (version %.2f))", Perceptron::MyTeamName,
                  static_cast<double>(ProtocolVersion));
  }
  Network::send_message(out, Network::sock);
}

void Actions::init_clang() {
  std::snprintf(StringBuffer::cmdbuf, StringBuffer::size, "(clang (ver %d %d))",
                ClientParam::clang_min_version, ClientParam::clang_max_version);
  Network::send_message(StringBuffer::cmdbuf, Network::sock);
}

// ---------------------------------------------------------------------------------------
// Actions: senders
// ---------------------------------------------------------------------------------------

Actions::Actions()
    : max_dash_power(ServerParam::max_power), min_dash_power(ServerParam::min_power) {}

Command& Actions::NextSlot() { return sent[sent_index]; }

void Actions::dash(float power) {
  const ownstate::Body me = ownstate::Me();
  const float rate = me.dash_power_rate * me.effort;
  // What the speed limit leaves for this dash. An estimated speed beyond what the limit
  // allows would make that negative and turn a forward dash into a backward one: the cap
  // stops at zero.
  if (rate > 0.0f)
    power = std::min(power, std::max(0.0f, (me.speed_max - me.speed * me.decay) / rate));
  power = std::max(std::min(power, max_dash_power), min_dash_power);
  NextSlot().dash(power);
  send_action();
}

void Actions::turn(float moment) {
  // A goalkeeper holding the ball on its goal line that turns to face the goal carries the
  // ball over the line, and the server gives the goal. While it holds the ball, a turn
  // that would face the ball out of the field is cut to the nearest direction, from the
  // wanted one back towards the present body, that keeps it in.
  if (ownstate::HoldsBall()) {
    const ownstate::Body me = ownstate::Me();
    const float rate = Turnrate(me.speed);
    const float wanted = me.bodydir + Clip(moment, ServerParam::min_moment, ServerParam::max_moment) * rate;
    if (!HeldBallInField(ownstate::Pos(), wanted)) {
      const float back = NormalizeAngle(me.bodydir - wanted, -180.0f) >= 0.0f ? 1.0f : -1.0f;
      moment = 0.0f;
      for (int k = 1; k <= 36; ++k) {
        const float dir = wanted + back * 5.0f * k;
        if (HeldBallInField(ownstate::Pos(), dir)) {
          moment = rate > 0.0f ? NormalizeAngle(dir - me.bodydir, -180.0f) / rate : 0.0f;
          break;
        }
      }
    }
  }
  NextSlot().turn(Clip(moment, ServerParam::min_moment, ServerParam::max_moment));
  send_action();
}

void Actions::kick(float power, float direction) {
  NextSlot().kick(Clip(power, 0.0f, ServerParam::max_power), NormalizeAngle(direction));
  send_action();
}

void Actions::turn_neck(float moment) {
  NextSlot().turn_neck(moment);
  send_action();
}

void Actions::seize(float direction) {
  NextSlot().seize(NormalizeAngle(direction));
  send_action();
}

void Actions::move(float x, float y) {
  // A move while holding the ball takes the ball along in front of the body: a spot whose
  // held ball would lie out of the field is brought in so that it does not.
  if (ownstate::HoldsBall() && !HeldBallInField(TVector<float>(x, y), ownstate::Me().bodydir)) {
    const float r = ownstate::Me().size + ServerParam::ball_size + 0.01f;  // past the text's rounding
    x = Clip(x, -ServerParam::semi_pitch_length + r, ServerParam::semi_pitch_length - r);
    y = Clip(y, -ServerParam::semi_pitch_width + r, ServerParam::semi_pitch_width - r);
  }
  NextSlot().move(x, y);
  send_action();
}

void Actions::say(const char* text) {
  NextSlot().say(text);
  send_action();
}

void Actions::Attentionto(int number) {
  if (number == ownstate::AttendedPlayer()) return;
  NextSlot().Attentionto(number);
  send_action();
}

void Actions::Tackle(float power) {
  NextSlot().Tackle(power);
  send_action();
}

void Actions::PointTo(float distance, float direction) {
  Command& c = NextSlot();
  c.PointTo(direction, distance);  // distance into param1, direction into param2
  send_action();
}

void Actions::disconnect() {
  NextSlot().disconnect();
  send_action();
}

void Actions::change_view(VIEWWIDTH width, VIEWQUALITY quality) {
  Command& c = NextSlot();
  c.change_view();
  c.param1 = static_cast<float>(width);
  c.param2 = static_cast<float>(quality);
  ownstate::SetSentViewWidth(width);
  send_action();
}

void Actions::execute(const Command& command) {
  switch (command.type) {
    case CMD_dash: dash(command.param1); break;
    case CMD_turn: turn(command.param2); break;
    case CMD_kick: kick(command.param1, command.param2); break;
    case CMD_turn_neck: turn_neck(command.param2); break;
    case CMD_catch: seize(command.param2); break;
    case CMD_disconnect: disconnect(); break;
    case CMD_tackle: Tackle(command.param1); break;
    default: break;
  }
}

void Actions::send_action() {
  const Command& c = sent[sent_index];
  const int now = wm::CurrentCycle();
  if (c.type == CMD_none || (c.cycle != now && !(c.type == CMD_move && c.cycle == -1))) {
    my_error("Is this command valid? CMD_type : %d", static_cast<int>(c.type));
    return;
  }
  char* out = StringBuffer::cmdbuf;
  const int size = StringBuffer::size;
  const double p1 = c.param1, p2 = c.param2;
  switch (c.type) {
    case CMD_dash:
      // The server clamps a dash's power to [0, max]: a negative power would move nobody
      // and spend the cycle. A backward dash is sent as the same power in direction 180.
      if (p1 < 0.0) std::snprintf(out, size, "(dash %.2f 180)", -p1);
      else std::snprintf(out, size, "(dash %.2f)", p1 + 0.0);  // no "-0.00"
      break;
    case CMD_turn: std::snprintf(out, size, "(turn %.2f)", p2); break;
    case CMD_kick: std::snprintf(out, size, "(kick %.2f %.2f)", p1, p2); break;
    case CMD_say: break;  // formatted by Command::say
    case CMD_turn_neck: std::snprintf(out, size, "(turn_neck %.2f)", p2); break;
    case CMD_catch: std::snprintf(out, size, "(catch %.2f)", p2); break;
    case CMD_move: std::snprintf(out, size, "(move %.2f %.2f)", p1, p2); break;
    case CMD_disconnect: std::snprintf(out, size, "(bye)"); break;
    case CMD_change_view: {
      static const char* const widths[] = {"narrow", "normal", "wide"};
      const int w = static_cast<int>(c.param1), q = static_cast<int>(c.param2);
      std::snprintf(out, size, "(change_view %s %s)", widths[(w >= 0 && w <= 2) ? w : 1],
                    q == VQ_Low ? "low" : "high");
      break;
    }
    case CMD_attentionto: {
      const int n = static_cast<int>(c.param1);
      if (n >= 1 && n <= 11) {
        std::snprintf(out, size, "(attentionto %s %d)", Perceptron::MyTeamName, n);
      } else if (n >= 12 && n <= 22) {
        std::snprintf(out, size, "(attentionto %s %d)", Perceptron::TheirTeamName, n - 11);
      } else {
        std::snprintf(out, size, "(attentionto off)");
      }
      break;
    }
    case CMD_pointto:
      if (p1 < 0.0) std::snprintf(out, size, "(pointto off)");
      else std::snprintf(out, size, "(pointto %.2f %.2f)", p1, p2);
      break;
    case CMD_tackle: std::snprintf(out, size, "(tackle %.2f)", p1); break;
    default: return;  // internal kinds (do nothing, stay) are never sent
  }

  {
    std::lock_guard<std::mutex> guard(history_lock);
    const ownstate::Body me = ownstate::Me();
    switch (c.type) {
      case CMD_dash: {
        ++dash_count;
        const TVector<float> e = Polar(DashGain(c.param1) * me.dash_power_rate * me.effort, me.bodydir);
        dash_effect.Store(now, e);
        used_power.Store(now, CostOf(c.param1));
        Log::logmat.LogAction(4, "%d %d %d(%.2f,%.2f),%.2f ", 1, 1, now, e.x, e.y,
                              used_power.At(now));
        break;
      }
      case CMD_kick: {
        ++kick_count;
        const TVector<float> e =
            Polar(c.param1 * Kickrate(), NormalizeAngle(c.param2 + me.bodydir));
        kick_effect.Store(now, e);
        used_power.Store(now, CostOf(c.param1));
        Log::logmat.LogAction(4, "%d %d %d(%.2f,%.2f),%.2f ", 1, 3, now, e.x, e.y,
                              used_power.At(now));
        break;
      }
      case CMD_turn: {
        ++turn_count;
        const float e = c.param2 * Turnrate();
        turn_effect.Store(now, e);
        Log::logmat.LogAction(4, "%d %d %d %.2f ", 1, 2, now, e);
        break;
      }
      case CMD_turn_neck:
        ++turn_neck_count;
        turn_neck_effect.Store(now, c.param2);
        Log::logmat.LogAction(4, "%d %d %d %.2f ", 1, 5, now, c.param2);
        break;
      case CMD_say: ++say_count; break;
      case CMD_tackle: ++tackle_count; break;
      case CMD_catch: last_catch_cycle = now; break;
      default: break;
    }
  }
  Network::send_message(out, Network::sock);
  sent_index = (sent_index + 1) % kSentSlots;
}

// ---------------------------------------------------------------------------------------
// Actions: the miss accounting and the per-cycle set-up
// ---------------------------------------------------------------------------------------

bool Actions::SentFor(CMDType k, int t) const {
  for (int back = 5; back >= 1; --back) {
    const Command& c = sent[(sent_index - back + kSentSlots) % kSentSlots];
    if (c.type == k && c.cycle == t) return true;
  }
  return false;
}

void Actions::ActionsInvalidation() {
  const int now = wm::CurrentCycle();
  std::lock_guard<std::mutex> guard(history_lock);
  turn_valid = SentFor(CMD_turn, now - 1);
  dash_valid = SentFor(CMD_dash, now - 1);
  turn_neck_valid = SentFor(CMD_turn_neck, now - 1);
  kick_valid = SentFor(CMD_kick, now - 1);
  say_valid = SentFor(CMD_say, now - 1);
  tackle_valid = SentFor(CMD_tackle, now - 1);

  ownstate::Counts server;
  if (!ownstate::SenseBodyCounts(now, server)) return;
  const bool stopped = ownstate::ClockStopped();
  const bool frozen = ownstate::FrozenByTackle();
  const int before = now - 1;

  // While the agent's own tackle holds it the server carries out no turn, dash or kick
  // and counts none, so a turn or kick sent then is erased like any other missed one
  // (keeping its effect would turn the body or move the ball in the agent's picture and
  // nowhere else); only its console line is left out, such a send being expected then.
  if (server.turn < turn_count) {
    if (!stopped && !frozen) my_error("Miss %d turns", turn_count - server.turn);
    turn_effect.At(before) = 0.0f;
    turn_valid = false;
  }
  if (server.dash < dash_count) {
    if (!stopped) my_error("Miss %d dashes", dash_count - server.dash);
    dash_effect.At(before) = TVector<float>();
    used_power.At(before) = 0.0f;
    dash_valid = false;
  }
  if (server.kick < kick_count) {
    if (!stopped && !frozen) my_error("Miss %d kicks", kick_count - server.kick);
    kick_effect.At(before) = TVector<float>();
    used_power.At(before) = 0.0f;
    kick_valid = false;
  }
  if (server.turn_neck < turn_neck_count) {
    if (!stopped) my_error("Miss %d turn_necks", turn_neck_count - server.turn_neck);
    turn_neck_effect.At(before) = 0.0f;
    turn_neck_valid = false;
  }
  if (server.say < say_count) {
    say_valid = false;
    my_error("Miss %d says", say_count - server.say);
  }
  if (server.tackle < tackle_count) {
    tackle_valid = false;
    my_error("Miss %d tackles", tackle_count - server.tackle);
  }
  turn_count = server.turn;
  dash_count = server.dash;
  kick_count = server.kick;
  turn_neck_count = server.turn_neck;
  say_count = server.say;
  tackle_count = server.tackle;
}

void Actions::PreProcess() {
  const int now = wm::CurrentCycle();
  std::lock_guard<std::mutex> guard(history_lock);
  kick_rate.Store(now, Kickrate());
  turn_rate.Store(now, Turnrate());
  dash_rate.Store(now, Dashrate());
  kick_effect.Store(now, TVector<float>());
  turn_effect.Store(now, 0.0f);
  turn_neck_effect.Store(now, 0.0f);
  dash_effect.Store(now, TVector<float>());

  const float t = ownstate::Me().stamina - ServerParam::effort_dec_thr * ServerParam::stamina_max;
  max_dash_power = std::max(0.0f, std::min(ServerParam::max_power, t - 1.0f));
  // A backward dash costs what a forward one does (see CostOf), so it has the same
  // margin above the threshold.
  min_dash_power = -std::max(0.0f, std::min(std::fabs(ServerParam::min_power), t - 1.0f));
}

bool Actions::Valid(CMDType type) const {
  switch (type) {
    case CMD_turn: return turn_valid;
    case CMD_dash: return dash_valid;
    case CMD_kick: return kick_valid;
    case CMD_turn_neck: return turn_neck_valid;
    case CMD_say: return say_valid;
    case CMD_tackle: return tackle_valid;
    default: return false;
  }
}

// ---------------------------------------------------------------------------------------
// Actions: effect histories
// ---------------------------------------------------------------------------------------

TVector<float> Actions::KickEffect(int t) const {
  std::lock_guard<std::mutex> guard(history_lock);
  return kick_effect.ValueOr(t, TVector<float>());
}
TVector<float> Actions::DashEffect(int t) const {
  std::lock_guard<std::mutex> guard(history_lock);
  return dash_effect.ValueOr(t, TVector<float>());
}
float Actions::TurnEffect(int t) const {
  std::lock_guard<std::mutex> guard(history_lock);
  return Zeroed(turn_effect, t);
}
float Actions::TurnNeckEffect(int t) const {
  std::lock_guard<std::mutex> guard(history_lock);
  return Zeroed(turn_neck_effect, t);
}
float Actions::UsedPower(int t) const {
  std::lock_guard<std::mutex> guard(history_lock);
  return Zeroed(used_power, t);
}
float Actions::Kickrate(int t) const {
  std::lock_guard<std::mutex> guard(history_lock);
  return Zeroed(kick_rate, t);
}
float Actions::Turnrate(int t) const {
  std::lock_guard<std::mutex> guard(history_lock);
  return Zeroed(turn_rate, t);
}
float Actions::Dashrate(int t) const {
  std::lock_guard<std::mutex> guard(history_lock);
  return Zeroed(dash_rate, t);
}

TVector<float> Actions::SummarizeKickeffectPos(int from, int to, float decay) const {
  std::lock_guard<std::mutex> guard(history_lock);
  TVector<float> sum;
  for (int k = from; k < to; ++k) {
    const float gain = std::fabs(1.0f - decay) < 1e-6f
                           ? static_cast<float>(to - k)
                           : (1.0f - std::pow(decay, static_cast<float>(to - k))) / (1.0f - decay);
    sum += kick_effect.ValueOr(k, TVector<float>()) * gain;
  }
  return sum;
}

namespace {

// One cycle of the velocity walk: add the effect, cut to the speed limit.
TVector<float> AddCut(TVector<float> vel, const TVector<float>& effect, float max_speed) {
  vel += effect;
  const float m = vel.mod();
  if (m > max_speed && m > 0.0f) vel *= max_speed / m;
  return vel;
}

}  // namespace

TVector<float> Actions::SummarizeKickeffectVel(TVector<float> vel, int from, int to,
                                               float decay, float max_speed) const {
  std::lock_guard<std::mutex> guard(history_lock);
  for (int k = from; k < to; ++k)
    vel = AddCut(vel, kick_effect.ValueOr(k, TVector<float>()), max_speed) * decay;
  return vel;
}

TVector<float> Actions::SummarizeDasheffectVel(TVector<float> vel, int from, int to,
                                               float decay, float max_speed) const {
  std::lock_guard<std::mutex> guard(history_lock);
  for (int k = from; k < to; ++k)
    vel = AddCut(vel, dash_effect.ValueOr(k, TVector<float>()), max_speed) * decay;
  return vel;
}

TVector<float> Actions::SummarizeDasheffectPos(TVector<float> vel, int from, int to,
                                               float decay, float max_speed) const {
  std::lock_guard<std::mutex> guard(history_lock);
  TVector<float> sum;
  for (int k = from; k < to; ++k) {
    vel = AddCut(vel, dash_effect.ValueOr(k, TVector<float>()), max_speed);
    sum += vel;
    vel *= decay;
  }
  return sum;
}

float Actions::SummarizeTurneffect(int from, int to) const {
  std::lock_guard<std::mutex> guard(history_lock);
  float sum = 0.0f;
  for (int k = from; k < to; ++k) sum += Zeroed(turn_effect, k);
  return NormalizeAngle(sum);
}

float Actions::SummarizeTurnneckeffect(int from, int to) const {
  std::lock_guard<std::mutex> guard(history_lock);
  float sum = 0.0f;
  for (int k = from; k < to; ++k) sum += Zeroed(turn_neck_effect, k);
  return NormalizeAngle(sum);
}

void Actions::ResetKickEffect(int t) {
  std::lock_guard<std::mutex> guard(history_lock);
  kick_effect.Store(t, TVector<float>());
}
void Actions::ResetDashEffect(int t) {
  std::lock_guard<std::mutex> guard(history_lock);
  dash_effect.Store(t, TVector<float>());
}
void Actions::ResetTurnEffect(int t) {
  std::lock_guard<std::mutex> guard(history_lock);
  turn_effect.Store(t, 0.0f);
}
void Actions::ResetTurnneckEffect(int t) {
  std::lock_guard<std::mutex> guard(history_lock);
  turn_neck_effect.Store(t, 0.0f);
}
void Actions::SetKickEffect(float x, float y, float power, int t) {
  std::lock_guard<std::mutex> guard(history_lock);
  kick_effect.Store(t, TVector<float>(x, y));
  used_power.Store(t, power);
}
void Actions::SetDashEffect(float x, float y, float, int t) {
  std::lock_guard<std::mutex> guard(history_lock);
  dash_effect.Store(t, TVector<float>(x, y));
}
void Actions::SetTurnEffect(float angle, int t) {
  std::lock_guard<std::mutex> guard(history_lock);
  turn_effect.Store(t, angle);
}
void Actions::SetTurnNeckEffect(float angle, int t) {
  std::lock_guard<std::mutex> guard(history_lock);
  turn_neck_effect.Store(t, angle);
}

// ---------------------------------------------------------------------------------------
// Actions: rate models
// ---------------------------------------------------------------------------------------

// No effort factor: the server in use scales a kick by kick_power_rate and the ball's place
// only (effort acts on dashes alone). With the effort of a type whose effort maximum is
// 0.82-0.99 in the rate, every kick asked for a speed below one kick's reach was sent 1-22 %
// faster than planned, and the reach of one kick was rated that much too short.
float Actions::CalcKickRate(float direction, float distance) const {
  const ownstate::Body me = ownstate::Me();
  return (1.0f - 0.25f * std::fabs(NormalizeAngle(direction)) / 180.0f -
          0.25f * (distance - me.size - ServerParam::ball_size) / me.kickable_margin) *
         ServerParam::kick_power_rate;
}

float Actions::Kickrate() const {
  const ownstate::Body me = ownstate::Me();
  const ownstate::BallSeen b = ownstate::Ball();
  return CalcKickRate(b.direction - me.bodydir, b.distance);
}

float Actions::Dashrate() const {
  const ownstate::Body me = ownstate::Me();
  return me.dash_power_rate * me.effort;
}

float Actions::Turnrate() const { return Turnrate(ownstate::Me().speed); }

float Actions::Turnrate(float speed) const {
  return 1.0f / (1.0f + ownstate::Me().inertia_moment * speed);
}

float Actions::Max_TurnAng() const { return ServerParam::max_moment * Turnrate(); }
float Actions::Min_TurnAng() const { return ServerParam::min_moment * Turnrate(); }
float Actions::DashGain(float power) {
  return power < 0.0f ? power * ServerParam::back_dash_rate : power;
}

float Actions::DashPower(float gain) {
  return gain < 0.0f ? gain / ServerParam::back_dash_rate : gain;
}

float Actions::Max_DashEffect() const { return Dashrate() * ServerParam::max_power; }
float Actions::Max_KickEffect() const {
  return ownstate::Ball().kickable ? Kickrate() * ServerParam::max_power : 0.0f;
}

bool Actions::cancatch(int t) const {
  std::lock_guard<std::mutex> guard(history_lock);
  return t - last_catch_cycle > ServerParam::catch_ban_cycle &&
         ownstate::PlayMode() != ownstate::kOurGoalKick;
}

void Actions::TimeShift() {
  std::lock_guard<std::mutex> guard(history_lock);
  kick_effect.TimeShift();
  dash_effect.TimeShift();
  turn_effect.TimeShift();
  turn_neck_effect.TimeShift();
  used_power.TimeShift();
  kick_rate.TimeShift();
  turn_rate.TimeShift();
  dash_rate.TimeShift();
  --last_catch_cycle;
}
