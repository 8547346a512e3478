// Formations: the role map (which uniform number plays which role), the formation
// file's content (role types, home positions, activity records, pass
// recommendations), the strategic position of a role, and the role letters.
#ifndef WORLDMODEL_FORMATIONSET_H
#define WORLDMODEL_FORMATIONSET_H

#include "runtime/bpn.h"
#include "runtime/geometry.h"
#include "worldmodel/playertype.h"

// Role letters, tested anywhere in a role name (a role-type name). Role 1 is the
// goalkeeper by its number, whatever its name says.
bool IsBackRole(const char* name);        // "D" or "W"
bool IsMidfielderRole(const char* name);  // "M" or the pair "WG"
bool IsForwardRole(const char* name);     // "F", or an "S" or "C" before the last character
bool IsCentralRole(const char* name);     // "C"
bool IsLeftRole(const char* name);        // "L"
bool IsRightRole(const char* name);       // "R"

// Which uniform number (1-11) plays which formation role (1-11). The identity at
// construction.
class TRoleMap {
 public:
  static constexpr int SIZE = 12;  // index 0 unused

  TRoleMap();

  // The number that plays `role`, or -1 for a role outside 1-11 (or a role nobody
  // plays).
  int NumberOfRole(int role) const;
  // The role of `number`, or -1 for a number outside 1-11.
  int RoleOfNumber(int number) const;

  // Makes `number` play `role`; the number that played it takes number's old role.
  // Arguments outside 1-11 are refused with a console line.
  void Forcefix(int number, int role);

  // Entry k of the list is the role of number k + 1; every number after the list takes,
  // in increasing order, the smallest role still free. Entries beyond the eleventh are
  // cut, and entries that name a role outside 1-11 or one already given are skipped
  // (that number then takes a free role), each with a console line.
  void Setmap(const int* list, int count);

  // Reads the text form of a role map: integers while the text goes on with a digit, or
  // with '_' and a digit (the '_' separates them). Stores at most `capacity` of them in
  // list and returns how many the text holds.
  static int ReadText(const char* text, int* list, int capacity);

 private:
  int number_of_role_[SIZE];
  int role_of_number_[SIZE];
};

// The activity record of a role: six ints, of which the first allows the long dribble
// and the sixth is the attraction mode, then attackness and defendness.
struct tActivity {
  int value[6] = {0, 0, 0, 0, 0, 0};
  float attackness = 0.0f;
  float defendness = 0.0f;
  int AttractionMode() const { return value[5]; }
};

class tFormation {
 public:
  static constexpr int ROLES = 12;  // roles 1-11, index 0 unused
  static constexpr int NAME_CAPACITY = 256;

  // The formation works through `rolemap` and looks role-type names up in `types`.
  tFormation(const TRoleMap& rolemap, const tPlayerTypeLibrary& types);

  // Reads the formation file. A file that cannot be opened leaves everything as it was
  // and prints one console line; a malformed file is refused whole with a console line
  // naming the line. A role-type name the library does not know leaves that role
  // without type (console line). Role 1's type is always the built-in "GK". Returns
  // whether the file was taken.
  bool SetFormation(const char* path);

  // The strategic position of player n: kind SBP_OFFENSIVE or SBP_DEFENSIVE.
  TVector<float> GetStrategicPosition(int kind, TVector<float> ball, int n) const;

  // PassRecommend of the roles of players a and b; 0 when a number or role is outside
  // the table.
  int GetPassRecommend(int a, int b) const;

  // The activity record of player n's role; an all-zero record for a number outside
  // 1-11 or the goalkeeper's role.
  const tActivity& GetActivity(int n) const;

  // The role type of player n's role, or nullptr when n or its role is outside 1-11 or
  // the role has no type.
  const tPlayerType* GetPlayerType(int n) const;

  char FormationName[NAME_CAPACITY] = "";
  float HeaderValue1 = 0.0f;  // the three header values that nothing reads
  float HeaderValue2 = 0.0f;
  int HeaderValue3 = 0;
  int AttractionOption = 0;
  int InterceptOption = 0;
  int PassOption = 0;
  const tPlayerType* RoleType[ROLES] = {};
  TVector<float> HomePos[ROLES];
  tActivity Activity[ROLES];
  int PassRecommend[ROLES][ROLES] = {};

 private:
  const TRoleMap& rolemap_;
  const tPlayerTypeLibrary& types_;
};

// The own side's points for a ball position. The backs are placed by two learned
// networks, one for attack and one for defence (the central midfielders use the
// defensive one too); everybody else stands at his role's strategic position, kept
// behind the offside line. Network inputs: the ball's x over the pitch's half length,
// its y over the half width mirrored to one side, the player's role attackness, and how
// far he is on the ball's side (his role leftness with the ball on the left, one minus
// it on the right); outputs the point in the same mirrored frame.
class Formation {
 public:
  // Where player n (1-11, the agent by his own number) stands for the ball in attack
  // and in defence; the one-argument forms are for the agent.
  TVector<float> GetOffensivePoint(const TVector<float>& ball, int n);
  TVector<float> GetDefensivePoint(const TVector<float>& ball, int n);
  TVector<float> GetOffensivePoint(const TVector<float>& ball);
  TVector<float> GetDefensivePoint(const TVector<float>& ball);
  // The same without the offside caps (and, for the backs, without the pull toward the
  // ball's side).
  TVector<float> GetoposWithoutOffside(const TVector<float>& ball, int n);
  TVector<float> GetdposWithoutOffside(const TVector<float>& ball, int n);
  // Player n's point for where the ball will be controlled next: the offensive one in
  // attack mode, else the defensive one.
  TVector<float> GetFormationPoint(int n);
  TVector<float> GetFormationPoint();
  // The general position of teammate n for the ball; false when there is none.
  bool GetGeneralPoint(const TVector<float>& ball, int n, TVector<float>& out);
  void SetFormation() {}

  double input[4] = {0.0, 0.0, 0.0, 0.0};
  double output[2] = {0.0, 0.0};
  BPN FMOffense;  // loaded from fm_offense_weight_file
  BPN FMDefense;  // loaded from fm_defense_weight_file

 private:
  // The network point of a back (or a central midfielder in defence).
  TVector<float> NetPoint(BPN& net, bool offense, const TVector<float>& ball, int n);
  // The strategic position of the kind, x kept behind the offside line.
  TVector<float> CappedStrategic(int kind, const TVector<float>& ball, int n);
};

// The opponents' formation as the own coach teaches it: one network per opponent slot,
// from the ball's position (x / 60, y / 40) to the player's (the same scales).
class OppFormation {
 public:
  static constexpr int SLOTS = 11;
  // Loads slot n (0-10) from weight text; false, with "Parse Formation Error!", for a
  // slot outside 0-10 or an empty text. The slot's loaded flag is the result.
  bool InitFormation(int n, const char* text);
  // The general position of opponent n (1-22) for the ball; false when there is none.
  bool GetGeneralPoint(const TVector<float>& ball, int n, TVector<float>& out);

  bool loaded[SLOTS] = {};
  BPN nets[SLOTS];
};

// The general point of any player for the say codec: 1-11 teammates, 12-22 opponents.
bool GeneralPointOfPlayer(int player, const TVector<float>& ball, TVector<float>& out);

namespace wm {
extern TRoleMap rolemap;         // which number plays which role
extern tFormation formationset;  // the formation file's content, through the role map
extern Formation formation;      // the own side's points
extern OppFormation oppformation;  // the opponents' points, from the coach
}

#endif
