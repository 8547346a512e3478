// The front door of perception: every received message is classified here by a few
// characters at fixed positions and handed to the parser of its kind; the parameter
// messages go to the parameter readers. It also parses the reply to the init command.
#ifndef PERCEPTION_SENSORY_H
#define PERCEPTION_SENSORY_H

#include <atomic>

#include "perception/parsevisual.h"
#include "runtime/parseparam.h"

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

class Sensory : public ParseVisualV8, public ParseParamV8 {
 public:
  // Classifies and parses one received message (receive thread, under the parse/update
  // mutex); leaves its kind in MessageKind.
  void Parse(const char* text);
  // Parses the reply to the init or reconnect command. Returns false when the text is
  // not such a reply, or names no side, or a uniform number outside 1-11.
  bool Parse_initialize_message(const char* text);
  // Takes the uniform number given by the server.
  void SetMyNumber(int number);
  // The per-cycle world update (control thread, under the parse/update mutex).
  void Update();
  // Game-start reset, once the side is known.
  void Initialize();

  // The kind of a message by its classifying characters.
  static SensorMessageKind Classify(const char* text);

  SensorMessageKind MessageKind = SensorMessageKind::Other;
  // Cycles of the latest messages. The control thread reads the sense_body and see
  // cycles without the parse/update mutex, so those two are atomic.
  std::atomic<int> LastSenseTime{-1};
  std::atomic<int> LastSightTime{-1};
  int ParseSenseTime = -1;
  int PrevSightTime = -1;
  int SenseRecordTime = -1;
  int LastHearTime = -1;
  // The latest sense_body repeated the cycle of the one before: the server's clock
  // stands still.
  std::atomic<bool> ClockStopped{false};
  // The own side ('l' or 'r') and the opponents' side, from the init reply.
  char MySide = '?';
  char TheirSide = '?';

  bool NewSight = false, NewSense = false, NewHear = false, SecondSight = false,
       ForgetRequest = false;
};

#endif
