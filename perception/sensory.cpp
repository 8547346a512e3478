#include "perception/sensory.h"

#include <cstdio>
#include <cstring>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/smp_func.h"
#include "runtime/stopwatch.h"
#include "worldmodel/worldmodel.h"

SensorMessageKind Sensory::Classify(const char* text) {
  const std::size_t length = std::strlen(text);
  // Characters beyond the end of the text read as NUL and match no case.
  auto at = [&](std::size_t i) { return i < length ? text[i] : '\0'; };
  switch (at(3)) {
    case 'e': return SensorMessageKind::See;
    case 'n': return SensorMessageKind::SenseBody;
    case 'a':
      if (at(1) == 'h') return SensorMessageKind::Hear;
      if (at(1) == 'c') return SensorMessageKind::ChangePlayerType;
      if (at(1) == 'p' && at(8) == 'p') return SensorMessageKind::PlayerParam;
      if (at(1) == 'p' && at(8) == 't') return SensorMessageKind::PlayerType;
      return SensorMessageKind::Other;
    case 'r': return at(1) == 's' ? SensorMessageKind::ServerParam : SensorMessageKind::Other;
    case 'o': return SensorMessageKind::Score;
    case 'l': return SensorMessageKind::Fullstate;
    default: return SensorMessageKind::Other;
  }
}

void Sensory::Parse(const char* text) {
  if (text == nullptr) return;
  ParseSenseTime = LastSenseTime.load();
  const SensorMessageKind kind = Classify(text);
  const std::size_t length = std::strlen(text);
  // The parameter parsers read the text after the keyword; a message that ends before
  // it carries nothing to read.
  auto after = [&](std::size_t offset) -> const char* {
    return offset <= length ? text + offset : nullptr;
  };
  Stopwatch& watch = World::stopwatch;

  switch (kind) {
    case SensorMessageKind::See: {
      watch.TimeArrival(SightReceived, LastSenseTime.load());
      const int t = get_int(text);
      PrevSightTime = LastSightTime.load();
      LastSightTime.store(t);
      if (t < PrevSightTime) break;  // an older see than the last one is dropped
      if (SecondSight) {
        NewSense = NewHear = SecondSight = ForgetRequest = false;
        NewSight = true;
      } else if (NewSight) {
        SecondSight = true;
      } else {
        NewSight = true;
      }
      break;
    }
    case SensorMessageKind::SenseBody: {
      const int t = get_int(text);
      ClockStopped.store(t == LastSenseTime.load());
      LastSenseTime.store(t);
      watch.TimeArrival(SenseReceived, t);
      SenseRecordTime = t;
      NewSense = true;
      break;
    }
    case SensorMessageKind::Hear:
      LastHearTime = get_int(text);
      NewHear = true;
      break;
    case SensorMessageKind::Fullstate:
      PrevSightTime = LastSightTime.load();
      LastSightTime.store(get_int(text));
      watch.TimeArrival(FullstateReceived, LastSenseTime.load());
      break;
    case SensorMessageKind::ServerParam:
      if (const char* rest = after(14)) Parse_ServerParams(rest);
      break;
    case SensorMessageKind::PlayerParam:
      if (const char* rest = after(13)) Parse_PlayerParams(rest);
      break;
    case SensorMessageKind::PlayerType:
      if (const char* rest = after(12)) Parse_PlayerTypes(rest);
      break;
    case SensorMessageKind::ChangePlayerType:
      if (const char* rest = after(20)) Parse_PlayerTypeChange(rest);
      break;
    case SensorMessageKind::Score:
    case SensorMessageKind::Other:
      break;
  }
  MessageKind = kind;
}

bool Sensory::Parse_initialize_message(const char* text) {
  if (text == nullptr) return false;
  char side = '\0';
  int number = -1;
  char mode[64] = "";
  if (std::strncmp(text, "(init", 5) == 0) {
    if (std::sscanf(text, "(init %c %d %63[^)]", &side, &number, mode) < 2) return false;
  } else if (std::strncmp(text, "(reconnect", 10) == 0) {
    if (std::sscanf(text, "(reconnect %c %63[^)]", &side, mode) < 1) return false;
    number = ClientParam::IP_reconnect;
  } else {
    return false;
  }
  if ((side != 'l' && side != 'r') || number < 1 || number > 11) return false;
  MySide = side;
  TheirSide = side == 'l' ? 'r' : 'l';
  SetMyNumber(number);
  return true;
}

void Sensory::SetMyNumber(int number) {
  Agent::MyNumber = number;
  // Until a formation is read the role map is the identity: role n is played by n.
  if (ClientParam::Number < 0) ClientParam::Number = number;
  Log::rec.SetPlayerNumber(number);
  Log::recmsg.SetPlayerNumber(number);
  Log::logmat.SetPlayerNumber(number);
}

void Sensory::Update() {
  const int now = LastSenseTime.load();
  wm::SetCurrentCycle(now);
  Log::rec.SetCycle(now);
  Log::recmsg.SetCycle(now);
  Log::logmat.SetCycle(now);
  NewSight = NewSense = NewHear = SecondSight = ForgetRequest = false;
}

void Sensory::Initialize() {
  LastSightTime.store(-1);
  SenseRecordTime = -1;
  LastHearTime = -1;
}
