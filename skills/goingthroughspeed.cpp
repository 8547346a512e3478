#include "skills/goingthroughspeed.h"

#include <algorithm>
#include <cmath>

#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "worldmodel/worldmodel.h"

float GT_speed_utils::max_speed = ServerParam::player_speed_max;
float GT_speed_utils::kick_area = ClientParam::reliable_kickarea;
double GT_speed_utils::log_ball_decay = std::log(static_cast<double>(ServerParam::ball_decay));

namespace {

// The radius within which a player counts as standing on a spot.
constexpr double kSpotRadius = 0.7;
// The goalkeeper's running speed in the goalkeeper forms.
constexpr double kGoalieSpeed = 0.95;
// Beyond the cycles that count as reachable (1000).
constexpr double kNeverCycles = 2000.0;

double Decay() { return ServerParam::ball_decay; }

// No teammate is ahead of the agent: the field's teammates by x, which also hold the
// teammates seen without number, are empty or the foremost of them is not ahead.
bool AgentIsForemost() {
  const Field& field = wm::FieldInfo;
  return field.num_teammates == 0 || field.MyPlayer_InFront(0).pos.x <= wm::Self.pos.x;
}

// The first moment in [from, to] at which f falls to 0 or below, found in steps of half
// a cycle and then by bisection (to when f stays positive).
template <class F>
double FirstFall(const F& f, double from, double to) {
  double lo = from;
  for (double t = from + 0.5; t < to; t += 0.5) {
    if (f(t) <= 0.0) {
      double hi = t;
      for (int i = 0; i < 30; ++i) {
        const double mid = (lo + hi) / 2.0;
        (f(mid) > 0.0 ? lo : hi) = mid;
      }
      return hi;
    }
    lo = t;
  }
  return to;
}

}  // namespace

void GT_speed_utils::Initialize() {
  max_speed = ServerParam::player_speed_max;
  kick_area = ClientParam::reliable_kickarea;
  log_ball_decay = std::log(static_cast<double>(ServerParam::ball_decay));
}

void GT_speed_utils::set_intercept_param(float area, float speed) {
  kick_area = std::max(0.001f, area);
  max_speed = speed;
}

double GT_speed_utils::BallTravel(double v, double t) {
  const double d = Decay();
  return v * (1.0 - std::pow(d, t)) / (1.0 - d);
}

float GT_speed_utils::SpeedForTravel(float s, float t) {
  const double cap = ClientParam::infinite_speed;
  // No finite speed covers a distance in no time.
  if (!(t > 0.0f)) return static_cast<float>(cap);
  const double d = Decay();
  const double v = (1.0 - d) * s / (1.0 - std::pow(d, static_cast<double>(t)));
  return static_cast<float>(std::min(v, cap));
}

float GT_speed_utils::calc_spottingspeed(const TVector<float>& p, float s, float& cycles, float extra) {
  const float D = (p - TVector<float>(s, 0.0f)).mod();
  if (D < kSpotRadius) {
    cycles = 0.0f;
    return ClientParam::infinite_speed;
  }
  cycles = static_cast<float>((D - kSpotRadius) / ServerParam::player_speed_max + extra);
  return SpeedForTravel(s, cycles);
}

float GT_speed_utils::calc_spottingspeed(const TVector<float>& p, float s, float extra) {
  float cycles;
  return calc_spottingspeed(p, s, cycles, extra);
}

float GT_speed_utils::calc_peakpoint(const TVector<float>& p) {
  const double x = p.x, y = p.y;
  if (x <= 0.0) return 100.0f;  // the player stands behind the kick
  const double k = 1.0 - Decay();
  double s = x;
  bool converged = false;
  for (int round = 0; round < 5; ++round) {
    const double g = s - x;
    // A player on the path itself is at distance 0 from the spot under him; the
    // floor keeps the step finite there (it then settles at once, at s = x).
    const double m = std::max(std::sqrt(g * g + y * y), 0.001);
    const double u = std::pow(Decay(), -(m - 1.0));
    const double step = (g * s * k - (u - 1.0) * m) / ((2.0 * s - x) * k + (u * log_ball_decay - (u - 1.0) / m) * g);
    s -= step;
    if (std::fabs(step) <= 0.05) {
      converged = true;
      break;
    }
  }
  if (!converged || !(s > 0.0)) return 125.1f;
  if (std::fabs(y) < kSpotRadius) return static_cast<float>(std::max(s, x + std::sqrt(0.49 - y * y)));
  return static_cast<float>(std::max(s, x));
}

float GT_speed_utils::calc_goingthroughspeed(const TVector<float>& p, float s) {
  const float P = calc_peakpoint(p);
  if (s <= P) return calc_spottingspeed(p, s, 1.0f);
  return std::max(calc_spottingspeed(p, P, 1.0f), calc_spottingspeed(p, s, 1.0f));
}

float GT_speed_utils::calc_goingthroughspeed(Ray& ray, TVector<float> player, Line end) {
  ray.Normalize();
  const float cap = ClientParam::infinite_speed;
  const Line path = Line::FromRay(ray);
  if (path.SameSlope(end)) return end.dist(player) < path.dist(player) ? 0.0f : cap;
  const float L = ray.intersection(end);
  if (L < 0.0f) return cap;
  const float r = ray.DistanceFromOrigin(player);
  const float theta = ray.StrechAngle(player);
  return std::min(cap, calc_goingthroughspeed(TVector<float>(r * CosDeg(theta), r * SinDeg(theta)), L));
}

float GT_speed_utils::calc_goalie_spottingspeed(const TVector<float>& p, float s, float direction) {
  const float D = (p - TVector<float>(s, 0.0f)).mod();
  float t = static_cast<float>(std::max(0.0, (D - ClientParam::catcharea_compensation) / kGoalieSpeed) + 0.01);
  const Player& goalie = wm::TheirPlayer(wm::FieldInfo.their_goalie);
  // Without a known goalkeeper there is nobody to be late.
  if (&goalie != &wm::NULLPLAYER) {
    const TVector<float> ball = wm::ball.pos;
    const TVector<float> Q = Ray(ball, direction).GetClosestPoint(goalie.pos);
    const float a1 = std::fabs(NormalizeAngle((Q - goalie.pos).Angle() - goalie.bodyfacing, -180.0f));
    const float a2 = NormalizeAngle((ball - goalie.pos).Angle() - goalie.bodyfacing, -180.0f);
    const float q_dist = (Q - goalie.pos).mod();
    if (a1 <= 90.0f || a1 >= 150.0f) {
      if (std::fabs(ball.y) <= 3.0f && (ball - goalie.pos).mod() > 4.0f && q_dist > 2.5f && a1 > 45.0f &&
          std::fabs(a2) < 20.0f && AgentIsForemost() && wm::Self.pos.x > 35.0f)
        t += 1.0f;
    } else if (q_dist > 1.5f || std::fabs(wm::Self.pos.y) < 9.0f) {
      t += 1.0f;
    }
  }
  return SpeedForTravel(s, t);
}

float GT_speed_utils::calc_goalie_goingthroughspeed(const TVector<float>& p, float s, float direction) {
  const float P = calc_peakpoint(p);
  if (s <= P) return calc_goalie_spottingspeed(p, s, direction);
  return std::max(calc_goalie_spottingspeed(p, P, direction), calc_goalie_spottingspeed(p, s, direction));
}

int GT_speed_utils::calc_interception_solution(const TVector<float>& p, float v, TVector<float> roots[3],
                                               bool first_only) {
  const double ms = max_speed, ka = kick_area;
  const double x = p.x, y = p.y, ay = std::fabs(y);
  const double d = Decay();
  const double lnd = log_ball_decay;
  auto B = [&](double t) { return v * (1.0 - std::pow(d, t)) / (1.0 - d); };
  auto dB = [&](double t) { return -v * std::pow(d, t) * lnd / (1.0 - d); };
  // The half chord of the player's reach disc along the path after t cycles.
  auto chord = [&](double t) {
    const double r = ms * t + ka;
    return std::sqrt(std::max(0.0, r * r - y * y));
  };
  auto dchord = [&](double t) {
    const double c = chord(t);
    return c > 1e-9 ? ms * (ms * t + ka) / c : 1e9;
  };
  auto root = [&](double t) { return TVector<float>(static_cast<float>(B(t)), static_cast<float>(t)); };
  // f1 = 0: the ball reaches the near edge of the reach disc; f2 = 0: the far edge.
  auto f1 = [&](double t) { return x - chord(t) - B(t); };
  auto f2 = [&](double t) { return x + chord(t) - B(t); };
  auto df1 = [&](double t) { return -dchord(t) - dB(t); };
  auto df2 = [&](double t) { return dchord(t) - dB(t); };

  const double t0 = (ay - ka) / ms;
  const bool ahead = x >= 0.0 && (t0 < 0.0 || x > B(t0));
  const double tmin = std::max(0.0, (ay - ka + 0.2) / ms);
  double t = ka + tmin;
  int flags = 0;

  if (p.mod() < ka) {  // the player has the ball already
    roots[0] = TVector<float>(0.0f, 0.0f);
    return 1;
  }
  if (ahead) {
    for (int round = 0; round < 5; ++round) {
      const double f = f1(t);
      if (std::fabs(f) <= 0.05) break;
      t = std::max(tmin, t - f / df1(t));
    }
    roots[0] = root(t);
    flags |= 1;
  }
  if (!(first_only && (flags & 1))) {
    t = std::max(t, 30.0);
    const int rounds = ahead ? 5 : 10;
    bool converged = false;
    for (int round = 0; round < rounds; ++round) {
      const double f = f2(t);
      if (std::fabs(f) <= 0.05) {
        converged = true;
        break;
      }
      const double next = t - f / df2(t);
      if (!std::isfinite(next)) break;
      if (next < tmin) {
        t = tmin;
        if (ahead) break;  // reaching tmin ends this search
      } else {
        t = next;
      }
    }
    // The last round's step is tested too: a step that lands on the root counts as
    // converged rather than being thrown away for want of one more round. A step that
    // is no number (a vanishing slope) ends the search above.
    if (!converged && std::fabs(f2(t)) <= 0.05) converged = true;
    if (ahead) {
      if (converged) {
        roots[2] = root(t);
        // The moment the ball escapes: f2 = 0 searched upwards from tmin.
        double te = tmin;
        bool escaped = false;
        for (int round = 0; round < 5; ++round) {
          const double f = f2(te);
          if (std::fabs(f) <= 0.05) {
            escaped = true;
            break;
          }
          const double next = te - f / df2(te);
          if (!std::isfinite(next) || next < tmin) break;
          te = next;
        }
        // Near tmin f2 can fall so slowly that a step overshoots the escape and lands on
        // the recapture; then the escape is the first sign change of f2 after tmin.
        if (!escaped || te >= t - 0.5) te = FirstFall(f2, tmin, t);
        roots[1] = root(te);
        flags |= 2 | 4;
      }
    } else {
      // Newton can stall where the ball still outruns the player (a slow player, a
      // fast ball); then the recapture is the first moment f2 rises to 0, or, with
      // none within the cycles that count, a moment beyond them (unreachable).
      if (!converged) {
        const double from = std::max(tmin, 0.0);
        t = FirstFall([&](double tt) { return -f2(tt); }, from, kNeverCycles);
      }
      roots[2] = root(t);
      flags |= 4;
      const double t2 = t;
      const double P = calc_peakpoint(p);
      if (P < 20.0 && x <= P && P < B(t2)) {
        // A window around the peak point: h < 0 while the ball is within reach, that is
        // while its distance from the player is below ms t + ka, the reach disc the
        // solver works with throughout. Written as sqrt(d^2 + ka) / ms - t, which adds a
        // length to a squared distance, the window would shrink by about a metre near
        // the player and a real meeting could go unnoticed (a player who reaches the
        // ball in 7 cycles taken to need 17); the peak time tp below uses the same
        // (d - ka) / ms form.
        auto h = [&](double tt) {
          const double dx = x - B(tt);
          return (std::sqrt(dx * dx + y * y) - ka) / ms - tt;
        };
        const double tp = ((p - TVector<float>(static_cast<float>(P), 0.0f)).mod() - ka) / ms;
        const double t1 = std::max(1.0, tp);
        if (std::fabs(h(t1)) < 0.05) {
          roots[1] = root(t1);
          flags |= 2 | 4;
        } else {
          // Scans away from the peak time: the negative h nearest to 0 and the first
          // positive one (50 at time 50 when none turns up); the window edge lies between.
          auto scan = [&](double step, double limit, double& edge) {
            double neg = -50.0, neg_t = 50.0, pos = 50.0, pos_t = 50.0;
            for (double tt = tp; step > 0.0 ? tt <= limit : tt >= limit; tt += step) {
              const double v_h = h(tt);
              if (v_h < 0.0) {
                if (v_h > neg) {
                  neg = v_h;
                  neg_t = tt;
                }
              } else {
                if (v_h < 50.0) {
                  pos = v_h;
                  pos_t = tt;
                }
                break;
              }
            }
            if (neg > -40.0 && pos < 40.0) {
              edge = (neg_t + pos_t) / 2.0;
              return true;
            }
            return false;
          };
          double edge;
          // The scan never runs past the cycles that count as unreachable.
          if (scan(0.5, std::min(t2, 1000.0), edge)) {
            roots[1] = root(edge);
            flags |= 2 | 4;
          }
          if (scan(-0.5, 0.0, edge)) {
            roots[0] = root(edge);
            flags |= 1;
          }
        }
      }
    }
  }
  // The earliest root found into slot 0.
  if (first_only && !(flags & 1)) {
    if (flags & 2) roots[0] = roots[1];
    else if (flags & 4) roots[0] = roots[2];
  }
  return flags;
}

int GT_speed_utils::calc_interception_solution(const TVector<float>& p, float v, TVector<float>& root) {
  TVector<float> roots[3];
  const int flags = calc_interception_solution(p, v, roots, false);
  root = roots[get_closest_it_index(flags)];
  return flags;
}

float GT_speed_utils::calc_closest_it_cycles(const TVector<float>& p, float v) {
  TVector<float> roots[3];
  calc_interception_solution(p, v, roots, true);
  return roots[0].y;
}

int GT_speed_utils::get_closest_it_index(int flags) {
  if (flags & 1) return 0;
  if (flags & 2) return 1;
  if (flags & 4) return 2;
  return 0;
}
