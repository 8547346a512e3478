/*
 * Turns the texts a player hears from the server into changes of the world model. Parse_Sound
 * looks at the sender that opens a text: referee words go to Parse_Referee_Sound, which queues
 * play modes and keeps score and kick-off state, while protocol 8 also reads the trainer, the own
 * coach and teammates, whose quoted messages are handed to Perceptron::auditorysystem. Words are
 * told apart by letters at fixed offsets, which Text lets the code test without checking the
 * length first. Numbers are read through a cursor that each read moves on, so the reads must keep
 * the order of the message.
 */
#include "perception/parsesound.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/smp_func.h"
#include "runtime/stopwatch.h"
#include "worldmodel/worldmodel.h"

namespace {

// A text with its length, read by index: past the end every character is '\0'.
class Text {
 public:
  // A null text gets length 0, so indexing it gives '\0' and the pointer is never read.
  explicit Text(const char* t) : text_(t), len_(t != nullptr ? std::strlen(t) : 0) {}
  char operator[](std::size_t i) const { return i < len_ ? text_[i] : '\0'; }
  // An offset past the end is clamped to the terminator, so the tail of a short message is an
  // empty string.
  const char* from(std::size_t i) const { return i < len_ ? text_ + i : text_ + len_; }
  bool starts(std::size_t i, const char* word) const {
    const std::size_t n = std::strlen(word);
    // The length test comes first so that the comparison starts and stays inside the text.
    return i + n <= len_ && std::strncmp(text_ + i, word, n) == 0;
  }
  std::size_t size() const { return len_; }

 private:
  const char* text_;
  std::size_t len_;
};

// The remainder in C++ takes the sign of a, so m is added before the second remainder: -1 with m
// 72 gives 71. The check of the coach's previous cycle needs this at T = 0.
int PositiveMod(int a, int m) { return ((a % m) + m) % m; }

// The side letter at index i of a referee word: 0 ours, 1 theirs, -1 neither.
int SideOf(const Text& word, std::size_t i) {
  const char c = word[i];
  if (c == wm::situation.MySide) return 0;
  if (c == wm::situation.TheirSide) return 1;
  return -1;
}

void Queue(int mode) { wm::situation.HearMode(static_cast<TeamPlayMode>(mode)); }

// Queues ours or theirs by the side letter at i; a letter of neither side prints the
// message (when there is one) and queues nothing.
void QueueBySide(const Text& word, std::size_t i, int ours, int theirs, const char* other) {
  switch (SideOf(word, i)) {
    case 0: Queue(ours); break;
    case 1: Queue(theirs); break;
    default:
      if (other != nullptr) my_error("%s", other);
      break;
  }
}

// Modes in which any letter but the own side's names the opponents.
void QueueOursOrElse(const Text& word, std::size_t i, int ours, int theirs) {
  // A word that ends before i also counts as theirs, unlike in QueueBySide, which queues nothing
  // then.
  Queue(word[i] == wm::situation.MySide ? ours : theirs);
}

// The opponents' goalkeeper is opponent n (1-11).
void SetTheirGoalie(int n) {
  // n is not checked here; both callers test for 1-11 first, since n - 1 indexes the team array.
  wm::TheirTeam[n - 1].is_goalie = true;
  wm::FieldInfo.their_goalie = n;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// ParseSoundV7
// ---------------------------------------------------------------------------------------

void ParseSoundV7::Parse_Sound(int /*T*/, const char* text) {
  // Protocol 7: only the referee is read; the team-name form of teammates is not used.
  const Text t(text);
  // The text opens with a blank, "referee" and another blank, 9 characters in all, so the
  // referee's word starts at index 9.
  if (t[1] == 'r') Parse_Referee_Sound(t.from(9));
}

void ParseSoundV7::ProcessMsg(const char* /*text*/) {}

// The first letter and, where needed, a letter further in choose the word. The side letter stands
// right after the name and its underscore: "corner_kick_" has 12 characters, so in "corner_kick_l"
// it is at index 12. A new word needs its offset counted the same way.
void ParseSoundV7::Parse_Referee_Sound(const char* text) {
  const Text w(text);
  Situation& s = wm::situation;
  switch (w[0]) {
    case 'b':
      if (w[1] == 'a') QueueOursOrElse(w, 10, PM_My_Back_Pass, PM_Their_Back_Pass);
      else Queue(PM_Before_Kick_Off);
      return;
    case 'c':
      if (w[1] == 'o') QueueBySide(w, 12, PM_My_Corner_Kick, PM_Their_Corner_Kick, "corner_kick_?");
      else if (w[1] == 'a') QueueBySide(w, 12, PM_My_Catch_Fault, PM_Their_Catch_Fault, "catch_fault_?");
      else my_error("referee c..?");
      return;
    case 'd':
      Queue(PM_Drop_Ball);
      return;
    case 'f':
      // The fault must be tested before the plain free kick, as both have 'k' at index 5. The
      // other way round, "free_kick_fault_l" would have its 'f' at index 10 taken for a side
      // letter.
      if (w[5] == 'k' && w[10] == 'f') QueueBySide(w, 16, PM_My_Free_Kick_Fault, PM_Their_Free_Kick_Fault, nullptr);
      else if (w[5] == 'k') QueueBySide(w, 10, PM_My_Free_Kick, PM_Their_Free_Kick, "free_kick_?");
      else if (SideOf(w, 5) < 0) my_error("referee f..?");  // a foul of either side changes nothing
      return;
    case 'g':
      if (w[5] == 'k') {
        QueueBySide(w, 10, PM_My_Goal_Kick, PM_Their_Goal_Kick, "goal_kick_?");
      } else if (w[5] == 'e') {
        QueueBySide(w, 18, PM_My_Goalie_Catch_Ball, PM_Their_Goalie_Catch_Ball, "goalie_catch_ball_?");
      } else {
        const int side = SideOf(w, 5);
        if (side < 0) {
          my_error("referee g..?");
          return;
        }
        s.UpdateScore(w[5]);
        // The side that conceded kicks off: with MySide 'l', "goal_l_1" gives side 0 and so
        // KO_Theirs.
        s.SetKickOffMode(side == 0 ? KO_Theirs : KO_Mine);
        Queue(PM_Before_Kick_Off);
      }
      return;
    case 'h':
      Queue(PM_Half_Time);
      // The left side gives the kick-off away after half time and gets it for extended time, see
      // "time_extended" below.
      s.SetKickOffMode(s.MySide == 'l' ? KO_Theirs : KO_Mine);
      return;
    case 'i':
      if (w.starts(0, "indirect_free_kick")) QueueOursOrElse(w, 19, PM_My_Indirect_Free_Kick, PM_Their_Indirect_Free_Kick);
      else my_error("Referee msg ????");
      return;
    case 'k':
      if (w[5] == 'i') QueueBySide(w, 8, PM_My_Kick_In, PM_Their_Kick_In, "kick_in_?");
      else if (w[5] == 'o') QueueBySide(w, 9, PM_My_Kick_Off, PM_Their_Kick_Off, "kick_off_?");
      else my_error("referee k..?");
      return;
    case 'o':
      QueueBySide(w, 8, PM_My_Offside, PM_Their_Offside, "offside_?");
      return;
    case 'p':
      if (w[1] == 'l') {
        Queue(PM_Play_On);
      } else if (w[1] == 'e') {
        if (w.starts(8, "setup")) QueueOursOrElse(w, 14, PM_My_Penalty_Setup, PM_Their_Penalty_Setup);
        else if (w.starts(8, "ready")) QueueOursOrElse(w, 14, PM_My_Penalty_Ready, PM_Their_Penalty_Ready);
        else if (w.starts(8, "taken")) QueueOursOrElse(w, 14, PM_My_Penalty_Taken, PM_Their_Penalty_Taken);
        else if (w.starts(8, "miss")) QueueOursOrElse(w, 13, PM_My_Penalty_Miss, PM_Their_Penalty_Miss);
        else if (w.starts(8, "score")) QueueOursOrElse(w, 14, PM_My_Penalty_Score, PM_Their_Penalty_Score);
        else if (w.starts(8, "onfield")) PenaltySideLetter = w[16];
      }
      return;
    case 't':
      if (w[5] == 'e') {
        Queue(PM_Extended_Time);
        s.SetKickOffMode(s.MySide == 'l' ? KO_Mine : KO_Theirs);
      } else if (w[5] == 'o') {
        // Sets a flag and queues no mode, unlike "time_up" below.
        wm::isTimeOver = true;
      } else if (w[5] == 'u') {
        Queue(PM_Time_Up);
      } else {
        my_error("referee t..?");
      }
      return;
    default:
      my_error("Referee msg ????");
      return;
  }
}

// ---------------------------------------------------------------------------------------
// ParseSoundV8
// ---------------------------------------------------------------------------------------

void ParseSoundV8::Parse_Sound(int T, const char* text) {
  const Text t(text);
  switch (t[1]) {
    case 'r': {
      // Must come before the test for lower case letters, which "training" would pass too. It is 8
      // characters long, so the trainer's own text starts at 17.
      if (t.starts(9, "training")) {
        Parse_Trainer_Sound(t.from(17));
      } else if (t[9] >= 'a' && t[9] <= 'z') {
        Parse_Referee_Sound(t.from(9));
      } else {
        my_error("Referee sounds should start with lower case letters!");
      }
      return;
    }
    case 's':
      return;  // the agent's own message
    case 'o':
      if (t[2] != 'n') return;  // an opponent's message
      if (t[14] == wm::situation.MySide) {
        const char* cursor = t.from(14);
        // "left" and "right" differ in length, so the blank behind the side is searched for
        // instead of using a fixed offset.
        advance_to(' ', cursor);
        if (*cursor) ++cursor;
        Parse_My_Coach_Sound(T, cursor);
      } else if (t[14] != wm::situation.TheirSide) {
        my_error("online_coach_?");
      }
      return;
    default:
      break;
  }
  // A direction, then "our" and the speaker's number, then the quoted message.
  const char* cursor = text;
  const float direction = get_float(cursor);
  // rest[0] is the blank after the direction, so index 2 is the first letter in which "our" and
  // "opp" differ.
  const Text rest(cursor);
  if (rest[2] != 'u') return;  // "opp": the opponents' message
  const int speaker = get_int(cursor);
  // The direction is the speaker's, relative to the body; the speaker is a teammate.
  if (!std::isfinite(direction) || std::fabs(direction) > 180.0f || speaker < 1 || speaker > 11) {
    my_error("hear with a number out of range, skipped");
    return;
  }
  SayDirection = direction;
  SayerNumber = speaker;
  // Direction and number are already stored here, so a teammate whose words were lost still leaves
  // them behind, but TeamSayTaken stays untouched.
  if (cursor[0] != ' ' || cursor[1] != '"') return;  // the message itself was not heard
  TeamSayTaken = true;
  World::stopwatch.TimeArrival(TeamSayReceived, World::stopwatch.CurrentCycle());
  Perceptron::auditorysystem.ProcessMsg(cursor + 2, speaker, T);
}

// The letter after the first parenthesis chooses the kind: 'd' leads to a quoted text whose first
// character tells player types (H) from formations (F), 'f' to a free-form announcement. Other
// kinds are ignored.
void ParseSoundV8::Parse_My_Coach_Sound(int T, const char* text) {
  const char* cursor = text;
  advance_to('(', cursor);
  if (!*cursor) return;
  ++cursor;
  if (*cursor == 'd') {
    advance_to('"', cursor);
    if (!*cursor) return;
    ++cursor;
    if (*cursor == 'H') Parse_Coach_PlayerType(cursor);
    else if (*cursor == 'F') Parse_Coach_Formation(cursor);
  } else if (*cursor == 'f') {
    Parse_My_Freeform(T, cursor);
  }
}

void ParseSoundV8::Parse_Coach_PlayerType(const char* text) {
  const char* cursor = text;
  while (*cursor) {
    advance_to('(', cursor);
    if (!*cursor) return;
    ++cursor;
    // A group opening with 'O' names the opponents' goalkeeper; any other group holds a player
    // number and then his type, read in that order.
    if (*cursor == 'O') {
      const int n = get_int(cursor);
      if (n >= 1 && n <= 11) SetTheirGoalie(n);
    } else {
      const int u = get_int(cursor);
      const int k = get_int(cursor);
      // Only opponents 1-11 have records; the type is checked by ChangeType.
      if (u >= 1 && u <= 11) {
        wm::TheirTeam[u - 1].ChangeType(k);
        Log::rec.LogAction(13, "(c)opp %d type %d", u, k);
      }
    }
    // Moves to the next group, or to the end of the text, which ends the loop.
    advance_to('(', cursor);
  }
}

void ParseSoundV8::Parse_Coach_Formation(const char* text) {
  // One buffer serves all calls, so a network's text lasts only until the next block is read.
  static std::vector<char> net(kMaxNetText);
  const char* cursor = text;
  while (*cursor) {
    advance_to('F', cursor);
    if (!*cursor) return;
    const Text block(cursor);
    const char* number = block.from(10);
    const int n = get_int(number);
    // The index names one of the opponents' formation networks.
    if (n < 0 || n >= OppFormation::SLOTS) {
      my_error("hear with a number out of range, skipped");
      return;
    }
    cursor = number;
    // Steps over up to two characters after the number; the test of *cursor keeps the walk from
    // passing the terminator.
    for (int k = 0; k < 2 && *cursor; ++k) ++cursor;
    if (ReadStrBetweenQuot(cursor, net.data(), net.size()) == SCAN_NONE) return;
    wm::oppformation.InitFormation(n, net.data());
    Log::rec.LogAction(41, "[Formation] Get Formation of %d", n + 1);
    advance_to('(', cursor);
  }
}

void ParseSoundV8::Parse_My_Freeform(int T, const char* text) {
  if (text != nullptr && *text) Coach_AnnounceAll(T, text);
}

// Reads the announcement in fixed order: a check character, 22 player positions, the ball's
// position and velocity, the goalkeeper's number, then optionally a count and recommended points.
// With 4 characters a position or velocity, the fixed part takes 1 + 88 + 8 + 1 = 98 characters.
void ParseSoundV8::Coach_AnnounceAll(int T, const char* text) {
  if (wm::situation.PlayMode == PM_Play_On) return;
  const char* cursor = text;
  char content[512];
  if (ReadStrBetweenQuot(cursor, content, sizeof content) == SCAN_NONE || content[0] == '\0') {
    Log::recmsg.LogAction("error parsing coach info");
    return;
  }
  // The check character carries the cycle modulo 72, a character outside the alphabet counting as
  // 0. At T = 145 index 1 means this cycle and index 0 means cycle 144; any other index rejects
  // the text.
  const int check = AudioDatamap::CoachCharIndex(content[0]) < 0 ? 0 : AudioDatamap::CoachCharIndex(content[0]);
  int heard_time;
  if (check == PositiveMod(T, 72)) heard_time = T;
  else if (check == PositiveMod(T - 1, 72)) heard_time = T - 1;
  else {
    Log::recmsg.LogAction("error parsing coach info");
    return;
  }
  // Every field before the recommended points must be there: a shorter announcement is
  // not read at all.
  if (std::strlen(content) < static_cast<std::size_t>(kAnnounceFixedChars)) {
    Log::recmsg.LogAction("error parsing coach info");
    return;
  }
  // The announcement is accepted from here on; the checks above return before changing any state.
  Perceptron::auditorysystem.RecordCoach(heard_time);
  Perceptron::sensory.ForgetRequest = true;

  const char* p = content + 1;
  // Heard values carry zero noise and the cycle the coach spoke in, which may be T - 1.
  auto heard = [heard_time](const TVector<float>& v) {
    return TimedData<NoiseVector>(NoiseVector(v.x, v.y, 0.0f), heard_time);
  };
  for (int i = 1; i <= 22; ++i) {
    const TVector<float> pos = AudioDatamap::GetAnnoncePos(p);
    Player& player = i <= 11 ? wm::MyPlayer(i) : wm::TheirPlayer(i - 11);
    player.Parse_HearPos(heard(pos));
    player.pos = pos;
    player.conf = 1.0f;
    if (i <= 11) Log::rec.LogAction(42, "Hear My Player %d Pos(%.2f,%.2f)", i, pos.x, pos.y);
    else Log::rec.LogAction(42, "Hear Their Player %d Pos(%.2f,%.2f)", i - 11, pos.x, pos.y);
  }
  const bool before_kick_off = wm::situation.PlayMode == PM_Before_Kick_Off;
  TVector<float> ball = AudioDatamap::GetAnnoncePos(p);
  TVector<float> vel = AudioDatamap::GetAnnonceSpeed(p);
  // The fields are replaced only after both were read, so that p still moves past their 8
  // characters.
  if (before_kick_off) ball = vel = TVector<float>(0.0f, 0.0f);
  wm::ball.Parse_HearPos(heard(ball));
  wm::ball.coach_heard_time = heard_time;
  wm::ball.pos = ball;
  wm::ball.conf = 1.0f;
  Log::rec.LogAction(42, "Hear Coach Ball Pos(%.2f,%.2f)", ball.x, ball.y);
  wm::ball.Parse_HearVel(heard(vel));
  wm::ball.vel = vel;
  Log::rec.LogAction(42, "Hear Coach Ball Vel(%.2f,%.2f)", vel.x, vel.y);

  const int goalie = AudioDatamap::GetAnnonceIndex(p);
  Log::rec.LogAction(42, "Hear Goalie From FreeForm %d", goalie);
  // A goalkeeper already known is kept, and an index outside 1-11 is ignored.
  if (goalie >= 1 && goalie <= 11 && wm::FieldInfo.their_goalie < 0) SetTheirGoalie(goalie);

  // A text that ends here leaves the earlier recommended points as they are, whereas a count of 0
  // or a character outside the alphabet clears them.
  if (*p == '\0') return;
  const int count = AudioDatamap::CoachCharIndex(*p++);
  if (count <= 0) {
    ClientParam::AG_IKnowTheirGoalieKick = false;
    ClientParam::AG_RecommendedPoint.clear();
    return;
  }
  // A count above 5 is refused before the old list is touched.
  if (count > 5) return;
  ClientParam::AG_IKnowTheirGoalieKick = true;
  ClientParam::AG_RecommendedPoint.clear();
  for (int k = 0; k < count; ++k) {
    // A point takes 5 characters, one for the times and four for the position. With a count of 3
    // and 12 characters left, two points are stored and the last 2 characters dropped.
    if (std::strlen(p) < 5) break;  // only whole points are taken
    const int times = AudioDatamap::GetAnnonceIndex(p);
    ClientParam::RecommendedPoint point;
    point.pos = AudioDatamap::GetAnnoncePos(p);
    point.happen_times = times;
    ClientParam::AG_RecommendedPoint.push_back(point);
    Log::rec.LogAction(41, "Num=%d RecommendedPoint=(%2.2f,%2.2f) HappenTimes=%d", k + 1, point.pos.x, point.pos.y,
                       times);
  }
}
