// Per-cycle field analysis: orderings of players, offside line, cones and radii, and the
// danger and confidence by direction.
#ifndef WORLDMODEL_FIELD_H
#define WORLDMODEL_FIELD_H

// Confidence and danger by direction, in sectors of equal width around the agent.
class DirectionDanger {
 public:
  static const int MAX_DIVISIONS = 48;
  float dirconf[MAX_DIVISIONS] = {};
};

class Field {
 public:
  DirectionDanger dirdanger;
  int our_goalie = -1;    // our goalkeeper's uniform number, -1 unknown
  int their_goalie = -1;  // the opponents' goalkeeper's uniform number, -1 unknown
};

#endif
