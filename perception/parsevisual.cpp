#include "perception/parsevisual.h"

#include "runtime/serverparam.h"

int VisualInfoProcess::SightInterval(VIEWWIDTH width, VIEWQUALITY quality) {
  int interval = ServerParam::send_step;
  if (width == VW_Narrow) interval /= 2;
  if (width == VW_Wide) interval *= 2;
  if (quality == VQ_low) interval /= 2;
  return interval;
}
