// Role types and their strategic-position grids.
//
// A role type (a centre back, a winger, a striker, ...) holds two grids of strategic
// positions, one for offence and one for defence, sampled over a coarse grid of ball
// positions. The position of a role for a ball position is the bilinear interpolation in
// its type's grid, moved by the role's offset from the type's reference point.
#ifndef WORLDMODEL_PLAYERTYPE_H
#define WORLDMODEL_PLAYERTYPE_H

#include <istream>

#include "runtime/geometry.h"

// Which grid of a role type: the offensive or the defensive one.
enum SBP_TYPE { SBP_OFFENSIVE = 0, SBP_DEFENSIVE = 1 };

// Ball-position grid lines: 11 in x, 9 in y.
constexpr int SBP_NX = 11;
constexpr int SBP_NY = 9;
extern const float SBP_DX[SBP_NX];
extern const float SBP_DY[SBP_NY];

class tPlayerType {
 public:
  static constexpr int NAME_CAPACITY = 256;  // up to 255 characters and the NUL

  char name[NAME_CAPACITY] = "";
  int index = 0;
  TVector<float> refpos;
  TVector<float> grid[2][SBP_NX][SBP_NY];  // [kind][x cell][y cell]
  float extra1 = 0.0f;  // kept for the file's sake; nothing reads them
  float extra2 = 0.0f;

  // The strategic position for the ball at `ball` of a role whose home position is
  // `home`; kind is SBP_OFFENSIVE or SBP_DEFENSIVE.
  TVector<float> GetStrategicPosition(TVector<float> ball, TVector<float> home, int kind) const;

  // Reads one block of the role-type file (name, reference point, both grids' inner
  // cells, the extras) and fills the border cells. Returns false when the block is
  // incomplete or malformed; `this` is then unspecified and must not be used.
  bool Read(std::istream& in, int type_index);

  // Fills the border cells of both grids from the inner cells.
  void CompleteBorders();

  // The built-in goalkeeper type: reference (0, 0), all cells (0, 0), extras 0 and 1.
  void MakeGoalie(int type_index);
};

class tPlayerTypeLibrary {
 public:
  static constexpr int FILE_TYPES = 19;  // role types read from the file
  static constexpr int SLOTS = 20;       // and the built-in "GK" in the last slot

  // Releases the loaded types and reads the role-type file named by the option
  // player_type_file.
  bool SetPlayerTypes();

  // Releases the loaded types and reads the role-type file at `path`. Returns whether
  // all 19 blocks were read. The built-in "GK" is added in either case. A file that
  // cannot be opened, or one that ends early or holds a malformed block, prints one
  // console line; the blocks read before stay loaded.
  bool SetPlayerTypes(const char* path);

  // Empties every slot.
  void Reset();

  // The first loaded type named `name`, or nullptr.
  const tPlayerType* playertypename(const char* name) const;

  // The type in slot i, or nullptr when i is outside the slots or the slot is empty.
  const tPlayerType* type(int i) const;

  // How many slots hold a type.
  int size() const;

 private:
  tPlayerType types_[SLOTS];
  bool loaded_[SLOTS] = {};
};

namespace wm {
extern tPlayerTypeLibrary playertypelib;  // the team's role types
}

#endif
