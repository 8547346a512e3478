// Look plans that span several cycles. A VisualScheme names what to look at (a
// direction, or a player by number), how much it matters, and whether it fixes the
// view width; its step runs once a cycle before the plan's request is filed and says
// whether the plan decides the look alone.
#ifndef SKILLS_VS_SCHEME_LIB_H
#define SKILLS_VS_SCHEME_LIB_H

#include "perception/parsevisual.h"
#include "skills/scheme.h"

// What a look request is about; it only tells what is looked at.
enum VisualObjType { VO_Ball = 1, VO_Player = 2, VO_Direction = 3 };

class VisualScheme;
typedef bool (*VisualStep)(VisualScheme*);

class VisualScheme : public Scheme {
 public:
  VisualObjType kind = VO_Direction;
  float target = 0.0f;  // a global direction, or a player number for kind VO_Player
  float weight = 0.0f;
  bool fix_width = false;
  VIEWWIDTH width = VW_Normal;
  VisualStep step = nullptr;
};

// The field scan after the players have been forgotten: wide view, each cycle towards
// the opposite of the direction the last sight showed, for up to 7 cycles or until
// nearly everybody is known again.
class VS_Scan_Field {
 public:
  VS_Scan_Field() = delete;
  // A new scan starting now; `end` holds the cycle whose sight is awaited.
  static VisualScheme* Generate();
  static bool IsOver(Scheme* s);
  static bool Step(VisualScheme* s);
};

#endif
