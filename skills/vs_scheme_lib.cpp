/*
 * Builds the look plan that scans the field: Generate wires IsOver and Step into a new scheme,
 * whose start and end carry its age and awaited sight between cycles.
 */
#include "skills/vs_scheme_lib.h"

#include "runtime/smp_func.h"
#include "worldmodel/worldmodel.h"

VisualScheme* VS_Scan_Field::Generate() {
  VisualScheme* s = new VisualScheme;
  const int now = wm::CurrentCycle();
  s->Set(now, now + 1, 0.0f);
  s->kind = VO_Direction;
  s->target = 0.0f;
  s->weight = 1.0f;
  s->fix_width = true;
  s->width = VW_Wide;
  s->CanStart = Scheme::Eternal_True;
  s->IsOver = VS_Scan_Field::IsOver;
  s->step = VS_Scan_Field::Step;
  return s;
}

bool VS_Scan_Field::IsOver(Scheme* s) {
  if (wm::CurrentCycle() - s->start > 7) return true;
  return wm::FieldInfo.num_teammates >= 10 && wm::FieldInfo.num_opponents > 10;
}

bool VS_Scan_Field::Step(VisualScheme* s) {
  if (wm::Self.Is_Rec_Sight_Info(s->end)) {
    s->target = NormalizeAngle(wm::Self.Headfacing(s->end) + 180.0f);
    ++s->end;
  }
  const int now = wm::CurrentCycle();
  // With the clock stopped, CurrentCycle may not advance; moving start back still ages the plan.
  if (wm::situation.ClockStopped) --s->start;
  else if (s->end < now) s->end = now;
  return true;
}
