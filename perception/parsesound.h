// Hear parsing: the referee's play modes, the own coach's messages and the teammates'
// say messages. ParseSoundV8 is a base of Sensory.
//
// A hear message is classified by the character after its leading blank: 'r' the
// referee, 's' the agent itself, "on" an online coach, anything else a direction and a
// player's message. Referee words are recognised by their characters at fixed places
// (never compared whole); every fixed place is checked against the word's length, so a
// short word reads as one that matches no case. Opponents' messages, their coach's, the
// trainer's and the agent's own are ignored.
#ifndef PERCEPTION_PARSESOUND_H
#define PERCEPTION_PARSESOUND_H

class ParseSoundV7 {
 public:
  virtual ~ParseSoundV7() = default;
  // One hear message of cycle T, the text after the cycle (protocol 7: teammates are
  // recognised by the team name inside the message).
  virtual void Parse_Sound(int T, const char* text);
  // A protocol-7 teammate message.
  virtual void ProcessMsg(const char* text);
  // Queues the play mode of a referee word (the text from the word's first character).
  virtual void Parse_Referee_Sound(const char* word);
  virtual void Parse_Trainer_Sound(const char* /*text*/) {}
  virtual void Parse_My_Coach_Sound(int /*T*/, const char* /*text*/) {}

  bool TeamSayTaken = false;  // a teammate's message was decoded in this hear
  float SayDirection = 0.0f;  // direction of the latest teammate message heard
  int SayerNumber = 0;        // uniform number of the latest teammate heard
  // The side letter of the latest penalty_onfield word, 0 before any.
  char PenaltySideLetter = 0;
};

class ParseSoundV8 : public ParseSoundV7 {
 public:
  // Copies of the coach's network texts are bounded by this many characters.
  static constexpr int kMaxNetText = 8192;
  // Characters of a free-form announcement before its recommended points: the cycle
  // character, 22 positions, the ball's position and velocity, the goalkeeper.
  static constexpr int kAnnounceFixedChars = 1 + 22 * 4 + 4 + 4 + 1;

  void Parse_Sound(int T, const char* text) override;
  void Parse_My_Coach_Sound(int T, const char* text) override;
  void Parse_Coach_PlayerType(const char* text);
  void Parse_Coach_Formation(const char* text);
  void Parse_My_Freeform(int T, const char* text);
  void Coach_AnnounceAll(int T, const char* text);
};

#endif
