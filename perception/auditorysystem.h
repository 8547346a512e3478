// The say and attention decisions: once per decision the agent composes one say
// message for its teammates (a head item and up to five players of one side, with the
// range type that the room left allows), sends it, and chooses the teammate to attend
// to. The say/hear state is the singleton Perceptron::auditorysystem.
#ifndef PERCEPTION_AUDITORYSYSTEM_H
#define PERCEPTION_AUDITORYSYSTEM_H

#include "perception/bitaudio.h"

class AuditoryProcessV7 : public CBitAuditory {
 public:
  static constexpr int kTextCapacity = CParseBit::kMaxChars + 1;

  // The start of each decision.
  void ResetBuffer() { CycleCount = 0; }
  // SayBits as text in SayText; false when there is nothing to say.
  bool SumMsg();
  // Sends SayText and notes the cycle.
  void SendMsg();
  void TimeShift();

  char SayText[kTextCapacity] = "";
  int CycleCount = 0;
  int LastSayTime = -20;
};

class AuditoryProcessV8 : public AuditoryProcessV7 {
 public:
  static constexpr int kMaxBroadcast = 11;

  // Composes and sends this cycle's message, then chooses the attention.
  void CommunicationV8();
  // Fills BroadcastList with at most max players of the side the message lists.
  void Make_broadedplayers(int max);
  void Make_attention();
  // Attends to the teammate nearest the ball within hearing; false when there is none.
  bool AttentionBall();

  // Role relations by role names: the same line (either a midfielder, both forwards or
  // both backs), and related (the same line and either central or both on one side).
  static bool SameLine(const char* a, const char* b);
  static bool Related(const char* a, const char* b);

  int BroadcastList[kMaxBroadcast] = {};
  int BroadcastCount = 0;
  bool SaidCtrl = false;
  unsigned char SaidRangeType = SRT_Narrow;  // the range type of the last message
  int SaidPlayers = 0;  // how many of BroadcastList the last message holds

 private:
  // Attends to n when it is a teammate's uniform number; true then.
  bool Attend(int n);
};

#endif
