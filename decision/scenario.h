// Memory of the own side's offside line: the x below which an attacking opponent would
// stand offside, given by the rearmost own field player and the ball and never above
// the halfway line. Worked out once a cycle and kept in a ring of cycle-stamped cells.
#ifndef DECISION_SCENARIO_H
#define DECISION_SCENARIO_H

#include "runtime/geometry.h"

class Scenario {
 public:
  static constexpr int kCells = 100;

  Scenario();

  // The own offside line of the current cycle (x, metres); the first call of a cycle
  // works it out, later calls of the same cycle give the same value.
  float getMyOffsideLine();
  // The end-of-cycle refresh.
  void Update() { getMyOffsideLine(); }

  // The latest cycle whose line lay within 1 m of x (the current cycle when none did);
  // without x, the current line.
  int getTime(float x);
  int getTime();
  // Among the first `count` opponents, the one with the smallest y below 0 (largest
  // above 0); (0, 0) when none.
  TVector<float> posLOpp(int count);
  TVector<float> posROpp(int count);

 private:
  struct Cell {
    float value = 0.0f;
    int cycle = -1000;
  };
  static int Slot(int t) { return ((t % kCells) + kCells) % kCells; }

  Cell line_[kCells];
  Cell spare_[kCells];  // a second ring of the same shape; nothing writes or reads it
};

#endif
