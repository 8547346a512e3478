/*
 * Holds the global world-model objects and maps player numbers onto them. GetPlayer does the
 * mapping, and MyPlayer, TheirPlayer and the side-letter form narrow it to one side.
 * InitializeObjs gives the objects their starting parameters; it reads situation.MySide,
 * Agent::MyNumber and the role map, so these must be set beforehand. TimeShift passes a clock
 * shift on to the objects, the null player excepted. The current cycle is kept apart from them in
 * an atomic.
 */
#include "worldmodel/worldmodel.h"

#include <atomic>

#include "worldmodel/formationset.h"

namespace wm {

std::vector<PlayerType> playertypes(50);
std::atomic<bool> isTimeOver{false};

namespace {
std::atomic<int> current_cycle{0};
}  // namespace

// The teammate's record takes the type; the own number gives the agent's record, whose
// kick areas follow its type.
bool ChangePlayerType(int number, int type) {
  // GetPlayer also accepts numbers above 11, so without this check a 12 would change an opponent's
  // type.
  if (number < 1 || number > 11) return false;
  if (type < 0 || type >= static_cast<int>(playertypes.size())) return false;
  // For the agent's own number this changes Self only; the agent's entry in MyTeam keeps its type.
  GetPlayer(number).ChangeType(type);
  return true;
}

int TeammatePlayerType(int number) {
  if (number < 1 || number > 11) return -1;
  return GetPlayer(number).player_type;
}

// An empty text (what the options leave) keeps the identity map.
void InitRolemap(const char* text) {
  int list[11];
  const int count = TRoleMap::ReadText(text, list, 11);
  if (count > 0) rolemap.Setmap(list, count);
}

// Relaxed order covers the number alone. A reader on another thread must not conclude from it that
// the world-model objects have reached that cycle.
int CurrentCycle() { return current_cycle.load(std::memory_order_relaxed); }
void SetCurrentCycle(int cycle) { current_cycle.store(cycle, std::memory_order_relaxed); }

}  // namespace wm

// ---------------------------------------------------------------------------------------
// The world-model objects and the player lookup
// ---------------------------------------------------------------------------------------

#include "decision/agent.h"
#include "perception/bitaudio.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "worldmodel/unknownplayer.h"

namespace {

// The role-type name of player n's role in the formation file, blank when it has none.
const char* RoleTypeName(int n) {
  const tPlayerType* type = wm::formationset.GetPlayerType(n);
  return type != nullptr ? type->name : " ";
}

}  // namespace

namespace wm {

// Built in this order before the entry point runs.
Situation situation;
Field FieldInfo;
Pitch PitchInfo;
Ball ball;
Player MyTeam[11];
Player TheirTeam[11];
MySelf Self;
Player NULLPLAYER;
UnknownPlayerList UnknownTheirPlayerList;
UnknownPlayerList UnknownMyPlayerList;
UnknownPlayerList TeamlessPlayerList;

Player& GetPlayer(int n) {
  // Tested before the teammate range, so the agent's own number never yields its entry in MyTeam.
  if (n == Agent::MyNumber && n >= 1 && n <= 11) return Self;
  if (n >= 1 && n <= 11) return MyTeam[n - 1];
  if (n >= 12 && n <= 22) return TheirTeam[n - 12];
  // Slots of the unknown-player lists: two numbers name each slot of the first two.
  if (n >= 23 && n <= 44) return UnknownMyPlayerList.Item((n - 1) % 11);
  // The remainder folds 22 numbers onto 11 slots: 45 and 56 both give slot 0, 55 and 66 slot 10.
  // Slots beyond the list's count lead to the null player.
  if (n >= 45 && n <= 66) return UnknownTheirPlayerList.Item((n - 1) % 11);
  if (n >= 67 && n <= 77) return TeamlessPlayerList.Item(n - 67);
  return NULLPLAYER;
}

Player& MyPlayer(int n) {
  // Numbers 67 to 77 pass through, so a teamless player can be reached from either side.
  if ((n >= 12 && n <= 22) || (n >= 45 && n <= 66)) return NULLPLAYER;
  return GetPlayer(n);
}

Player& TheirPlayer(int n) {
  // Opponents answer to both numberings: 3 and 14 each give index 2.
  if (n >= 1 && n <= 22) return TheirTeam[(n - 1) % 11];
  if (n >= 45 && n <= 77) return GetPlayer(n);
  return NULLPLAYER;
}

// Any letter other than our own side's, not just the opposite one, selects the opponents.
Player& GetPlayer(char side, int n) { return side == situation.MySide ? MyPlayer(n) : TheirPlayer(n); }

void InitializeObjs() {
  bool mirrored = false;
  if (situation.MySide == 'r') mirrored = true;
  else if (situation.MySide != 'l') my_error("Which side do i take?");
  // An unknown side letter is only reported; setup then continues unmirrored, as for 'l'.
  PitchInfo.Initialize(mirrored);
  FieldParam::ToBeTrickedFormationNow = false;
  playertypelib.SetPlayerTypes();
  // Has to precede the player loop, where RoleTypeName looks up types in this formation set.
  formationset.SetFormation(ClientParam::formation_file);
  for (int i = 1; i <= 11; ++i) {
    Player& mate = MyTeam[i - 1];
    mate.ChangeType(0);
    mate.set_conf_param(ClientParam::conf_max, ClientParam::conf_decay, ClientParam::min_valid_conf);
    mate.SetObjType(OBJ_Player);
    mate.set_side(PS_Mine);
    mate.set_assign_no(i);
    // The role picks the attributes, but the type name is looked up by player number. If number 5
    // has role 9, the name is that of player 5 and the attributes come from index 8. A role
    // outside 1 to 11 leaves both unset.
    const int r = rolemap.RoleOfNumber(i);
    if (r >= 1 && r <= 11) {
      mate.SetRole(r, RoleTypeName(i));
      mate.SetOldRole(FieldParam::FP_attackness[r - 1], FieldParam::FP_leftness[r - 1],
                      FieldParam::FP_aggressiveness[r - 1], FieldParam::FP_creativeness[r - 1]);
    }
    Player& opp = TheirTeam[i - 1];
    opp.ChangeType(0);
    opp.set_conf_param(ClientParam::conf_max, ClientParam::conf_decay, ClientParam::min_valid_conf);
    opp.SetObjType(OBJ_Player);
    // Opponents get 12 to 22, the numbers under which GetPlayer finds them: i = 1 gives 12, which
    // leads back to TheirTeam[0].
    opp.set_assign_no(i + 11);
    opp.set_side(PS_Theirs);
  }
  Self.set_assign_no(Agent::MyNumber);
  Self.set_side(PS_Mine);
  Self.ChangeType(0);
  Self.set_conf_param(ClientParam::conf_max, ClientParam::conf_decay, ClientParam::min_valid_conf);
  Self.SetObjType(OBJ_Player);
  Self.is_goalie = ClientParam::goalie;
  // The agent's role is taken straight from ClientParam::Number, not through the role map, while
  // its type name goes by Agent::MyNumber.
  const int myrole = ClientParam::Number;
  if (myrole >= 1 && myrole <= 11) {
    Self.SetRole(myrole, RoleTypeName(Agent::MyNumber));
    Self.SetOldRole(FieldParam::FP_attackness[myrole - 1], FieldParam::FP_leftness[myrole - 1],
                    FieldParam::FP_aggressiveness[myrole - 1], FieldParam::FP_creativeness[myrole - 1]);
  }
  ball.set_speed_param(ServerParam::ball_speed_max, ServerParam::ball_decay);
  ball.set_conf_param(ClientParam::conf_max, ClientParam::conf_decay, ClientParam::min_ball_valid_conf);
  ball.SetObjType(OBJ_Ball);
  UnknownMyPlayerList.SetKind(PS_Mine);
  UnknownTheirPlayerList.SetKind(PS_Theirs);
  TeamlessPlayerList.SetKind(PS_Unknown);
  // The networks; one that cannot be read (an empty option among them) is reported,
  // stays unloaded, and the match goes on.
  auto load = [](BPN& net, const char* path, const char* what) {
    // A null path is replaced by an empty text because the message formats it with %s.
    if (!net.RestoreNet(path)) my_error("load %s %s failed", what, path != nullptr ? path : "");
  };
  load(formation.FMDefense, ClientParam::FM_defense_weightfile, "weight file");
  load(formation.FMOffense, ClientParam::FM_offense_weightfile, "weight file");
  load(FieldInfo.Off_Sensitivity, ClientParam::Off_sen_weightfile, "weightfile");
  load(FieldInfo.DF_Sensitivity, ClientParam::DF_Sensitivity_weightfile, "weightfile");
  formation.SetFormation();
  FieldInfo.Initialize();
  // The say codec completes heard positions from the formations' general points.
  CBitAuditory::general_point = GeneralPointOfPlayer;
  // Indexes MyTeam directly instead of calling GetPlayer, so the flag lands in the team record
  // even when the goalie is the agent; Self has its own flag from ClientParam::goalie.
  if (FieldInfo.our_goalie >= 1 && FieldInfo.our_goalie <= 11) MyTeam[FieldInfo.our_goalie - 1].is_goalie = true;
  if (FieldInfo.their_goalie >= 1 && FieldInfo.their_goalie <= 11)
    TheirTeam[FieldInfo.their_goalie - 1].is_goalie = true;
}

void TimeShift() {
  situation.TimeShift();
  UnknownTheirPlayerList.TimeShift();
  UnknownMyPlayerList.TimeShift();
  TeamlessPlayerList.TimeShift();
  FieldInfo.TimeShift();
  PitchInfo.TimeShift();
  ball.TimeShift();
  Self.TimeShift();
  // The agent is shifted twice over, as Self and as its MyTeam entry, because the two are separate
  // records.
  for (int i = 0; i < 11; ++i) {
    MyTeam[i].TimeShift();
    TheirTeam[i].TimeShift();
  }
}

}  // namespace wm
