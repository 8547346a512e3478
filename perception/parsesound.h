// Hear parsing: the referee's play modes, the own coach's messages and the teammates'
// say messages. ParseSoundV8 is a base of Sensory.
#ifndef PERCEPTION_PARSESOUND_H
#define PERCEPTION_PARSESOUND_H

class ParseSoundV7 {
 public:
  virtual ~ParseSoundV7() = default;
  // One hear message of cycle T, the text after the cycle. The readers of the three
  // kinds of hear message come with the hearing side of the world model; until then a
  // hear message is taken and left unread.
  virtual void Parse_Sound(int /*T*/, const char* /*text*/) {}

  bool TeamSayTaken = false;  // a teammate's message was decoded in this hear
  float SayDirection = 0.0f;
  int SayerNumber = 0;
};

class ParseSoundV8 : public ParseSoundV7 {};

#endif
