// The server's game log (.rcg, text, version 5 or 6, plain or gzipped) as the looking
// tools read it: the pictures of the pitch by cycle, the server's parameters and the
// player types.
//
// A picture holds the ball (position, velocity) and each player present (side, number
// 1-11, type id, state bits, position, velocity, body and neck angles). While the clock
// stands still (after a goal, say) the server writes one picture per step under the same
// cycle: all of them are kept, in the log's order. Parameters are the numeric
// "(name value)" pairs of the "(server_param ...)" line and of each
// "(player_type (id N) ...)" line; the ones the tools use are also given by name.
#ifndef TOOLS_GAMELOG_GAMELOG_H
#define TOOLS_GAMELOG_GAMELOG_H

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/geometry.h"

namespace gamelog {

using Vec = TVector<double>;

// An angle in degrees brought into [-180, 180], in double precision: the tools' figures
// are decided near boundaries where the program's single-precision helpers
// (runtime/geometry.h) would round differently. Any size of angle read from a file
// takes one step (not a step per turn).
inline double NormalizeDegrees(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return d;
}

// Player state bits of a picture.
constexpr unsigned kStateGoalie = 0x8;

struct Ball {
  Vec pos;
  Vec vel;  // zero where the picture gives only the position
};

struct Player {
  bool present = false;
  int type = 0;
  unsigned state = 0;
  Vec pos;
  Vec vel;
  double body = 0;  // degrees, global
  double neck = 0;  // degrees, relative to the body
};

struct Picture {
  Ball ball;
  Player players[2][12];  // [0] left, [1] right; numbers 1-11
};

// Every numeric "(name value)" pair of a parameter line.
using Params = std::map<std::string, double>;

struct ServerParams {
  double ball_decay = 0;
  double ball_size = 0;
  double catchable_area_l = 0;
  double maxmoment = 0;
};

struct PlayerType {
  double player_speed_max = 0;
  double player_decay = 0;
  double inertia_moment = 0;
  double dash_power_rate = 0;
  double player_size = 0;
  double kickable_margin = 0;
  double effort_max = 0;
};

struct GameLog {
  std::map<int, std::vector<Picture>> pictures;  // by cycle, in the log's order
  Params server_params;                          // empty without a server_param line
  std::map<int, Params> type_params;             // by type id
};

// The whole text of a file, through gzip when it begins with gzip's magic bytes. False
// when it cannot be read; a failed unpacking is told on stderr under the program's name.
bool ReadText(const std::string& path, std::string& text, const char* program);

// Reads one "(show ...)" line; false for a line that is not one. Players with a side
// other than l/r, a number outside 1-11 or fewer than ten numbers are left out.
bool ParseShow(const char* line, int& cycle, Picture& picture);

// The numeric "(name value)" pairs of a line; text values are left out.
Params ParseParams(const std::string& line);

// The named parameters; false (and `missing` the first absent name) when one is absent.
bool GetServerParams(const Params& params, ServerParams& out, std::string& missing);
bool GetPlayerType(const Params& params, PlayerType& out, std::string& missing);

// Reads a game log. False, with a line on stderr under the program's name, when the file
// cannot be read, lacks the ULG5/ULG6 header or holds no picture.
bool ReadGameLog(const std::string& path, GameLog& log, const char* program);

}  // namespace gamelog

#endif
