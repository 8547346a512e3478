#include "decision/agent.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "decision/bh_scheme_lib.h"
#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "skills/goingthroughspeed.h"
#include "skills/visualsystem.h"
#include "skills/skill.h"
#include "tactic/tactic.h"
#include "worldmodel/worldmodel.h"

// -1 until the init reply names the agent's number.
int Agent::MyNumber = -1;
bool Agent::InitedOpp = false;

// The decision singletons, in their order of construction.
Behaviors Agent::motion;
Goalie Agent::goalie;
BallHandle Agent::ballhandle;
SimBallHandle Agent::simballhandle;
Positioning Agent::positioning;
Mediator Agent::mediator;
Stamincontrol Agent::scontrol;
Script Agent::script;
SetPlays Agent::setplay;
BHCharacter Agent::bhcharacter;
CrazyDribble Agent::crazydribble;
Scenario Agent::scenarior;

bool Agent::Initialize() {
  InitedOpp = false;
  wm::InitializeObjs();
  GT_speed_utils::Initialize();
  Perceptron::sensory.Initialize();
  // The ball-control network of the interception table; a missing file is skipped in
  // silence (the table then counts every contest as even).
  Skill::interception.ctrl_net.RestoreNet(ClientParam::CB_weightfile);
  // The four networks of the defensive assignment; a missing file is skipped in
  // silence and leaves its network empty (its tasks then score 0).
  DF_positioning::marknet.RestoreNet(ClientParam::Mark_priority_weightfile);
  DF_positioning::blocknet.RestoreNet(ClientParam::Block_priority_weightfile);
  DF_positioning::formationnet.RestoreNet(ClientParam::DF_formation_priority_file);
  DF_positioning::pressnet.RestoreNet(ClientParam::DF_press_priority_file);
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
  wm::situation.JudgeSituation();
  Perceptron::auditorysystem.ResetBuffer();
  const int now = wm::CurrentCycle();
  if (ClientParam::do_offclient && now < ClientParam::off_client_start_cycle - 200) return 0;
  if (now == 3) InitOpp();

  // A running own set-play script makes this cycle's proposals by itself.
  if (!script.trytorun()) Decide();

  // The end of every cycle not skipped: the look decision, the
  // arbitration that sends the body command and the neck turn, the team's message and
  // the attention, and the defensive-line memory.
  Perceptron::visualsystem.DoVisualDecision();
  mediator.mediation();
  Perceptron::auditorysystem.CommunicationV8();
  scenarior.Update();
  return 1;
}

void Agent::Decide() {
  const GameState state = wm::situation.JudgeGameState();
  if (wm::Self.is_goalie) {
    switch (state) {
      case GS_Before_Kick_Off: setplay.kickoff.going(); break;
      case GS_Play_On: goalie.Smartgoalie(); break;
      case GS_Their_Set_Play: goalie.GoalieDefense(); break;
      case GS_Our_Set_Play: setplay.goalie.going(); break;
      case GS_Penalty: setplay.penalty.GoaliePenalty(); break;
      default: break;
    }
    return;
  }
  // Field players publish their current tactic action before anything decides; the
  // goalkeeper plays without tactics.
  wm::tacticmanager.Run();
  switch (state) {
    case GS_Before_Kick_Off: setplay.kickoff.going(); break;
    case GS_Play_On:
      // Own role 1-11, not held by its own tackle: the break-through dribble, else ball
      // handling, else the interception, else positioning.
      if (wm::Self.role >= 1 && wm::Self.role <= 11 && !wm::Self.tackling_now) {
        if (crazydribble.ICanCrazyDribble())
          crazydribble.DoCrazyDribble(1.0f);
        else if (ballhandle.CanHandle())
          ballhandle.RunHandle(true);
        else if (!Skill::interception.SmartInterception())
          positioning.Position();
      }
      break;
    case GS_Their_Set_Play:
      if (!setplay.newsetplay.SmartKillGoalieKick()) positioning.Defense();
      break;
    case GS_Our_Set_Play:
      // The script runs from the next cycle on.
      script.enroll(ST_MySetPlay);
      break;
    case GS_Penalty: setplay.penalty.UsualPenalty(); break;
    default: break;
  }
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
  // The position schemes, in this order.
  positioning.Action.AddScheme(PS_Flank_Assist::Generate());
  positioning.Action.AddScheme(PS_Forward_List::Generate());
  positioning.Action.AddScheme(PS_Flank_Shrink::Generate());
  positioning.Action.AddScheme(PS_AllBackfielder_Defence::Generate());
  positioning.Action.AddScheme(PS_Forwarder_Followed::Generate());
  positioning.Action.AddScheme(SF_SetPlay_Assist::Generate());
  // The pass pre-evaluators.
  ballhandle.Evaluators.PreSchemes.AddGoing(ES_Bhpass_Ghosts::Generate());
  ballhandle.Evaluators.PreSchemes.AddGoing(BH_SetPlay_ForbidKick::Generate());
  ballhandle.Evaluators.PreSchemes.AddGoing(BH_SetPlay_PassClose::Generate());
}

void Agent::TimeShift() {
  mediator.TimeShift();
  --ballhandle.SetUpCycle;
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
