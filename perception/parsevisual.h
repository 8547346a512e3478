// The view the server's sight follows, and the interval between two sights that it
// gives. The see parser and the per-sight records build on this base.
#ifndef PERCEPTION_PARSEVISUAL_H
#define PERCEPTION_PARSEVISUAL_H

enum VIEWWIDTH { VW_Narrow = 0, VW_Normal = 1, VW_Wide = 2 };
enum VIEWQUALITY { VQ_high = 0, VQ_low = 1 };

class VisualInfoProcess {
 public:
  virtual ~VisualInfoProcess() = default;

  // The sight interval in milliseconds for a view: send_step, halved for narrow,
  // doubled for wide, then halved again for low quality, in integers.
  static int SightInterval(VIEWWIDTH width, VIEWQUALITY quality);
  // The same for the view now in force.
  int MySightInterval() const { return SightInterval(ViewWidth, ViewQuality); }

  VIEWQUALITY ViewQuality = VQ_high;  // from the latest sense_body
  VIEWWIDTH ViewWidth = VW_Normal;
  VIEWWIDTH PrevViewWidth = VW_Normal;
  VIEWWIDTH RequestedWidth = VW_Normal;  // the width last sent in a view change
};

class ParseVisualV7 : public VisualInfoProcess {};
class ParseVisualV8 : public ParseVisualV7 {};

#endif
