// The commands sent to the server. Every send formats its text into the outgoing
// buffer and hands it to the link at once; there is no queue.
//
// A Command is the record in which a command travels inside the player: skills and
// decisions fill one and propose it to the Mediator, which sends the chosen body
// command and the neck turn of the cycle through Actions::execute. Actions also keeps
// what the own commands did to the ball and to the agent (the effect histories that
// the world model replays), and checks each cycle, against the server's counters in
// sense_body, which of last cycle's commands were really executed.
#ifndef SKILLS_COMMAND_H
#define SKILLS_COMMAND_H

#include <mutex>

#include "perception/parsevisual.h"
#include "runtime/geometry.h"
#include "runtime/utils.h"

enum CMDType {
  CMD_none = 0,
  CMD_dash = 1,
  CMD_turn = 2,
  CMD_kick = 3,
  CMD_say = 4,
  CMD_turn_neck = 5,
  CMD_catch = 6,
  CMD_move = 7,
  CMD_disconnect = 8,
  CMD_change_view = 9,
  CMD_donothing = 11,  // internal only, never sent
  CMD_stay = 12,       // internal only: carries a wished body direction
  CMD_attentionto = 13,
  CMD_pointto = 14,
  CMD_tackle = 15
};

// One server command. Every setter sets the fields it names, the kind, and stamps the
// command with the current cycle.
struct Command {
  float param1 = 0.0f;  // dash, kick or tackle power; move x; pointto distance; attended number
  float param2 = 0.0f;  // turn moment; kick, catch or stay direction; move y; neck moment
  int cycle = -1000;    // the cycle the command was made for
  CMDType type = CMD_none;

  void dash(float power);
  void turn(float moment);
  void kick(float power, float direction);
  void move(float x, float y);
  void turn_neck(float moment);  // clipped to the server's neck moment range
  void stay(float direction);    // a direction above 180 means none
  void Tackle(float power);
  void PointTo(float a, float b);  // a into param2, b into param1
  void Attentionto(int number);
  void donothing();
  void change_view();
  void disconnect();
  // Also formats "(say \"%s\")" into the outgoing text buffer.
  void say(const char* text);
  // A catch. Only the goalkeeper may catch (others are warned and go on); before
  // kick-off it leaves the command as it was, stamp included.
  void seize(float direction);

 private:
  void Made(CMDType kind);  // sets the kind and the stamp
};

class Actions {
 public:
  // The protocol version announced in the init command.
  static constexpr float ProtocolVersion = 9.2f;
  static constexpr int kSentSlots = 50;

  Actions();

  // Sends "(reconnect %s %d)" when the reconnect option names a uniform number (above
  // 0), otherwise "(init %s (version %.2f))", with " (goalie)" before the closing
  // parenthesis for a goalkeeper.
  static void send_init_message();
  // Sends "(clang (ver %d %d))" with the coach-language versions 7 and 8.
  static void init_clang();

  // Senders: each builds the command in the next slot of the sent ring and sends it.
  void dash(float power);
  void turn(float moment);
  void kick(float power, float direction);
  void turn_neck(float moment);
  void seize(float direction);
  void move(float x, float y);
  void move(const TVector<float>& pos) { move(pos.x, pos.y); }
  void say(const char* text);
  void Attentionto(int number);
  void Tackle(float power);
  void PointTo(float distance, float direction);
  void disconnect();
  void change_view(VIEWWIDTH width, VIEWQUALITY quality);

  // Sends a body or neck command as the Mediator chose it: dash, turn, kick,
  // turn_neck, catch, bye and tackle; any other kind is ignored.
  void execute(const Command& command);

  // The miss accounting: first in the per-cycle world update.
  void ActionsInvalidation();
  // Rates and dash limits of this cycle: after the agent's own update.
  void PreProcess();
  // Whether a command of this kind was sent for the previous cycle and executed.
  bool Valid(CMDType type) const;

  // Effects of the own commands of cycle t (zero when none is known for t).
  TVector<float> KickEffect(int t) const;
  TVector<float> DashEffect(int t) const;
  float TurnEffect(int t) const;
  float TurnNeckEffect(int t) const;
  float UsedPower(int t) const;
  float Kickrate(int t) const;
  float Turnrate(int t) const;
  float Dashrate(int t) const;

  // The ball displacement that the own kicks of cycles from .. to - 1 cause up to to.
  TVector<float> SummarizeKickeffectPos(int from, int to, float decay) const;
  // Velocity after the own kicks (dashes) of cycles from .. to - 1, starting from vel:
  // each cycle adds its effect, is cut to max_speed and decays.
  TVector<float> SummarizeKickeffectVel(TVector<float> vel, int from, int to, float decay,
                                        float max_speed) const;
  TVector<float> SummarizeDasheffectVel(TVector<float> vel, int from, int to, float decay,
                                        float max_speed) const;
  // The sum of the cut velocities of the same walk (before each decay).
  TVector<float> SummarizeDasheffectPos(TVector<float> vel, int from, int to, float decay,
                                        float max_speed) const;
  float SummarizeTurneffect(int from, int to) const;
  float SummarizeTurnneckeffect(int from, int to) const;

  void ResetKickEffect(int t);
  void ResetDashEffect(int t);
  void ResetTurnEffect(int t);
  void ResetTurnneckEffect(int t);
  void SetKickEffect(float x, float y, float power, int t);
  void SetDashEffect(float x, float y, float power, int t);
  void SetTurnEffect(float angle, int t);
  void SetTurnNeckEffect(float angle, int t);

  // Rate models at the agent's current state.
  float Kickrate() const;
  float CalcKickRate(float direction, float distance) const;
  float Dashrate() const;
  float Turnrate() const;
  float Turnrate(float speed) const;
  float Max_TurnAng() const;
  float Min_TurnAng() const;
  float Max_DashEffect() const;
  // The power a dash of `power` is worth along the body: a backward (negative) dash is
  // carried out at back_dash_rate of the forward one. Times Dashrate() it is the push.
  static float DashGain(float power);
  // Its inverse: the power whose dash is worth `gain` along the body. A wanted backward
  // (negative) gain takes 1 / back_dash_rate of the power the same forward gain takes.
  static float DashPower(float gain);
  float Max_KickEffect() const;

  // A catch is allowed at cycle t: the catch ban has passed and it is not our goal kick.
  bool cancatch(int t) const;

  // The server's clock stands still: every history one cycle back.
  void TimeShift();

  // The sent ring and the counters, as the accounting sees them.
  const Command& SentCommand(int slot) const { return sent[slot]; }
  int SentIndex() const { return sent_index; }

  int kick_count = 0;
  int dash_count = 0;
  int turn_count = 0;
  int turn_neck_count = 0;
  int say_count = 0;
  int tackle_count = 0;
  int last_catch_cycle = -5;
  float max_dash_power;  // dash limits that keep the stamina above the effort threshold
  float min_dash_power;

 private:
  // The slot the next command is built in, stamped with the current cycle.
  Command& NextSlot();
  void send_action();
  // Whether one of the five slots before sent_index holds kind k made for cycle t.
  bool SentFor(CMDType k, int t) const;
  static float Zeroed(const TimedDataArray<float, 50>& h, int t) { return h.ValueOr(t, 0.0f); }

  Command sent[kSentSlots];
  int sent_index = 0;
  bool turn_valid = false, dash_valid = false, kick_valid = false, turn_neck_valid = false,
       say_valid = false, tackle_valid = false;

  TimedDataArray<TVector<float>, 50> kick_effect;
  TimedDataArray<TVector<float>, 50> dash_effect;
  TimedDataArray<float, 50> turn_effect;
  TimedDataArray<float, 50> turn_neck_effect;
  TimedDataArray<float, 50> used_power;
  TimedDataArray<float, 50> kick_rate;
  TimedDataArray<float, 50> turn_rate;
  TimedDataArray<float, 50> dash_rate;

  // The stopped-clock shift runs on the receive thread, sends and reads on the control
  // thread: every touch of the histories and the catch stamp goes under this lock.
  mutable std::mutex history_lock;
};

#endif
