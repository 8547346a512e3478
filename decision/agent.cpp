#include "decision/agent.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "decision/bh_scheme_lib.h"
#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "skills/goingthroughspeed.h"
#include "skills/skill.h"
#include "tactic/tactic.h"
#include "worldmodel/worldmodel.h"

int Agent::MyNumber = 0;
bool Agent::InitedOpp = false;

// The decision singletons, in their order of construction. The components of later
// stages (goalkeeper, ball handling, positioning, set plays, scripts, break-through
// dribble, line memory) join them here as they are built.
Behaviors Agent::motion;
BallHandle Agent::ballhandle;
SimBallHandle Agent::simballhandle;
Mediator Agent::mediator;
Stamincontrol Agent::scontrol;
SetPlays Agent::setplay;
BHCharacter Agent::bhcharacter;
CrazyDribble Agent::crazydribble;

bool Agent::Initialize() {
  InitedOpp = false;
  wm::InitializeObjs();
  GT_speed_utils::Initialize();
  Perceptron::sensory.Initialize();
  // The ball-control network of the interception table; a missing file is skipped in
  // silence (the table then counts every contest as even).
  Skill::interception.ctrl_net.RestoreNet(ClientParam::CB_weightfile);
  // Not built yet, in their places: the other four networks of the defensive
  // assignment (mark_weight_file, block_weight_file,
  // df_formation_priority_file, df_press_priority_file; a missing file is skipped in
  // silence).
  // The four kick-planner tables (kick_oa_weightfile_a to _d).
  Skill::kick.Planner(0).Initvpos(ClientParam::KickOA_weightfile_A);
  Skill::kick.Planner(1).Initvpos(ClientParam::KickOA_weightfile_B);
  Skill::kick.Planner(2).Initvpos(ClientParam::KickOA_weightfile_C);
  Skill::kick.Planner(3).Initvpos(ClientParam::KickOA_weightfile_D);
  InitializeScheme();
  // Last: the tactics. A missing tactic file is reported and the match is played without.
  return wm::tacticmanager.Init();
}

int Agent::behave() {
  mediator.ResetBuffer();
  wm::FieldInfo.SetArounds();
  // Not built yet, in its place: the situation analysis (JudgeSituation).
  Perceptron::auditorysystem.ResetBuffer();
  const int now = wm::CurrentCycle();
  if (ClientParam::do_offclient && now < ClientParam::off_client_start_cycle - 200) return 0;
  if (now == 3) InitOpp();

  // Not built yet, in its place: a running own set-play script, which makes this
  // cycle's proposals and skips the branch below.
  const GameState state = wm::situation.JudgeGameState();
  if (wm::Self.is_goalie) {
    switch (state) {
      case GS_Before_Kick_Off: setplay.going(); break;
      // Not built yet, in their places: play on the goalkeeper's play, their set play
      // its defence, our set play its restart, the penalty shoot-out its penalty.
      default: break;
    }
  } else {
    // Field players publish their current tactic action before anything decides; the
    // goalkeeper plays without tactics.
    wm::tacticmanager.Run();
    switch (state) {
      case GS_Before_Kick_Off: setplay.going(); break;
      case GS_Play_On:
        if (wm::Self.role >= 1 && wm::Self.role <= 11 && !wm::Self.tackling_now) {
          // The break-through dribble first, else ball handling. Not built yet, in
          // their places: else interception, else positioning.
          if (crazydribble.ICanCrazyDribble()) crazydribble.DoCrazyDribble(1.0f);
          else if (ballhandle.CanHandle()) ballhandle.RunHandle(true);
        }
        break;
      // Not built yet, in their places: their set play the goalie-kick killer, else
      // defensive positioning; our set play the own set-play script; the penalty
      // shoot-out the penalty taker.
      default: break;
    }
  }

  // The end of every cycle not skipped: the look decision (not built yet), the
  // arbitration that sends the body command and the neck turn, the say decision and
  // the defensive-line memory (not built yet).
  mediator.mediation();
  Perceptron::auditorysystem.CommunicationV8();
  return 1;
}

void Agent::TimeShift() {
  mediator.TimeShift();
  --ballhandle.SetUpCycle;
}

void Agent::InitializeScheme() {
  // The ball holder: every module's default, and in the strips in front of the own goal
  // no passes across the goal mouth.
  ballhandle.ControlSchemes.AddGoing(ControlScheme::Make(ControlScheme::RunAll, 0.0f));
  PassControl left = {};
  left.Mode = PassControl::Forbid;
  left.From = 60.0f;
  left.To = 120.0f;
  ballhandle.ControlSchemes.AddGoing(ControlScheme::MakePass(0.99f, left, BH_Condition::InDangerArea_Left));
  PassControl right = left;
  right.From = -120.0f;
  right.To = -60.0f;
  ballhandle.ControlSchemes.AddGoing(ControlScheme::MakePass(0.99f, right, BH_Condition::InDangerArea_Right));
  // Ball handling seen for a teammate: the pass module alone, considering the agent.
  simballhandle.ControlSchemes.AddGoing(ControlScheme::MakeEnable(1.0f, true, false, false));
  PassControl me = {};
  me.Mode = PassControl::ConsiderPlayer;
  me.Player = MyNumber;
  simballhandle.ControlSchemes.AddGoing(ControlScheme::MakePass(0.99f, me));
  // Not built yet, in their place: the position schemes.
  // The pass pre-evaluators.
  ballhandle.Evaluators.PreSchemes.AddGoing(ES_Bhpass_Ghosts::Generate());
  ballhandle.Evaluators.PreSchemes.AddGoing(BH_SetPlay_ForbidKick::Generate());
  ballhandle.Evaluators.PreSchemes.AddGoing(BH_SetPlay_PassClose::Generate());
}

void Agent::InitOpp() {
  if (InitedOpp || Perceptron::TheirTeamName[0] == '\0') return;
  char name[30];
  std::snprintf(name, sizeof name, "%s", Perceptron::TheirTeamName);
  for (char* c = name; *c != '\0'; ++c) {
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  }
  static const char* const prefixes[] = {"KVELDOR", "BRIMAX",  "QOR", "FELTA",
                                         "GORMUND", "VAK", "PLOXARN", "TURVELINE"};
  for (const char* prefix : prefixes) {
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) {
      my_error("\n");
      break;
    }
  }
  my_error(" Opp is : %s \n", name);
  InitedOpp = true;
}
