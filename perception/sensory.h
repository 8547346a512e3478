// The message dispatcher and the per-cycle world update.
//
// The receive thread hands every received text to Sensory::Parse with the parse/update
// mutex held; it classifies the message by a few characters at fixed positions, stamps
// its arrival, runs the parser of its kind and keeps the last two sense_body records.
// The control thread calls Sensory::Update once per cycle.
#ifndef PERCEPTION_SENSORY_H
#define PERCEPTION_SENSORY_H

#include <atomic>

#include "perception/parsesound.h"
#include "perception/parsevisual.h"
#include "runtime/geometry.h"
#include "runtime/parseparam.h"

class Player;

enum class SensorMessageKind {
  See = 0,
  SenseBody = 1,
  Hear = 2,
  ServerParam = 3,
  Score = 4,
  PlayerParam = 5,
  PlayerType = 6,
  Fullstate = 7,
  ChangePlayerType = 8,
  Other = 9
};

// The values of one sense_body message.
struct SenseBodyInfo {
  int time = -1;
  float stamina = 0.0f;
  float effort = 0.0f;
  float speed = 0.0f;
  float speeddir = 0.0f;
  float headangle = 0.0f;
  int viewwidth = VW_Normal;
  int viewquality = VQ_High;
  int kickcount = 0;
  int dashcount = 0;
  int turncount = 0;
  int saycount = 0;
  int turnneckcount = 0;
  int armmovable = 0;
  int armexpires = 0;
  TVector<float> armtarget;
  int armcount = 0;
  int focustarget = -1;
  int focuscount = 0;
  int tackleexpires = 0;
  int tacklecount = 0;
};

// A sense_body as read, before it enters the model.
struct SenseBodyReading {
  SenseBodyInfo info;
  int quality = VQ_High;
  int width = VW_Normal;
  int catchcount = 0, movecount = 0, changeviewcount = 0;
  bool has_arm = false;    // the text reaches the arm group
  bool has_focus = false;  // ... and the focus and tackle groups
  char focusside = 'n';    // 'n' none, else the side letter of the attended player
  int focusnumber = 0;
};

// Whether every number of a sense_body lies within what the server can send.
bool SenseBodyInRange(const SenseBodyReading& reading, float stamina_max);

class Sensory : public ParseVisualV8, public ParseParamV8, public ParseSoundV8 {
 public:
  // Cycles beyond this are not real server cycles; a message carrying one is skipped.
  static const int MAX_CYCLE = 1 << 24;
  // A command count or timer of a sense_body beyond this is not the server's: one
  // command a step never gets there in any match.
  static const int MAX_SENSE_COUNT = 1 << 24;
  // The largest own speed (m per cycle) a sense_body may report.
  static constexpr float MAX_SENSE_SPEED = 10.0f;

  Sensory();

  void Parse(const char* text);
  // The kind of a message by its classifying characters.
  static SensorMessageKind Classify(const char* text);
  bool Parse_initialize_message(const char* text);
  void SetMyNumber(int n);
  // Reads a sense_body's text after its cycle and stores it; a message with a number out
  // of range is skipped with a console line and the model keeps what it had.
  void Parse_Sense(int T, const char* text);
  // The reading half: false (with a console line) for a message out of range.
  bool ReadSenseBody(const char* text, SenseBodyReading& reading) const;
  void StoreSense(int T, const SenseBodyReading& reading);
  const SenseBodyInfo& GetSenseBodyInfo(int t) const;
  void SetDesireView(VIEWWIDTH width, VIEWQUALITY quality);
  void change_view(VIEWWIDTH width, VIEWQUALITY quality);
  // Notes a view change sent to the server (by change_view, or by anyone sharing the
  // link): its quality is in force until the next sense_body reports it.
  void NoteViewChangeSent(int width, int quality);
  // After a view change stamped on the stopwatch's event: while the clock runs, the
  // cycle of the first sight under the width, from the sense_body arrival to the stamp.
  void PredictAfterViewChange(int width);
  void Make_ViewModeDecision();
  void Update();
  void Update_others(int now);
  // Matches the players of sight T seen without number to known players or to the
  // unknown-player lists, and enters the rest there.
  void IdentifyUnkPlayers(int T);
  // Applies a record to a player as an ordinary sighting; false when it cannot be him.
  bool AppointUnkPlayer(Player* player, VisualUnkPlayer* record);
  void Update_dirconf(int now, bool newsight);
  void ForgetAll(bool scan);
  void Initialize();
  void TimeShift();
  void Reset();
  void SetMySensedInfo(int T, float stamina, float effort, float speed, float speeddir,
                       float headangle, int viewwidth, int viewquality, int kick, int dash,
                       int turn, int say, int turnneck);
  bool HasFullState() const { return false; }

  int SenseBuffer = 0;
  SenseBodyInfo SenseBody[2];
  int DirConfTime = -1;
  VIEWWIDTH DesireWidth = VW_Normal;
  VIEWQUALITY DesireQuality = VQ_High;
  // The control thread reads the sense_body and see cycles and the stopped clock
  // without the parse/update mutex, so those are atomic.
  std::atomic<int> LastSenseTime{-1};
  int ParseSenseTime = -1;
  std::atomic<int> LastSightTime{-1};
  std::atomic<bool> ClockStopped{false};
  int PrevSightTime = -1;
  int SenseRecordTime = -1;
  int PrevSenseRecordTime = -1;
  int LastHearTime = -1;
  SensorMessageKind MessageKind = SensorMessageKind::Other;
  bool NewSight = false;
  bool NewSense = false;
  bool NewHear = false;
  bool SecondSight = false;
  bool ForgetRequest = false;

 private:
  // Reads the cycle after a message's keyword; false (with a console line) when the text
  // has none or it is outside the range of real cycles.
  bool ReadCycle(const char*& cursor, int& T, const char* kind);
  // Predicts the cycle of the first sight under the given width, from the elapsed
  // milliseconds since this cycle's sense_body.
  void PredictViewChangeCycle(int width, float elapsed);
  void ParseSee(const char* text);
  void ParseSenseBody(const char* text);
  void ParseHear(const char* text);
  void ParseFullstate(const char* text);
};

#endif
