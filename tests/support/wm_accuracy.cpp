/*
 * Plays a seeded scene on the server model and gathers how far the agent's world model strays from
 * the truth. Each cycle commands the other players, then lets WorldScene step the model, update
 * the world and act for the agent; after start-up the wm globals are compared with the recorded
 * truth. Samples pile up in Stats, and means and quantiles are worked out when Report asks for
 * them. One random generator serves the whole scene, so adding or moving a draw changes everything
 * drawn after it.
 */
#include "support/wm_accuracy.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "perception/perceptron.h"
#include "skills/skill.h"
#include "support/wm_scene.h"
#include "worldmodel/unknownplayer.h"
#include "worldmodel/worldmodel.h"

namespace testsupport {

// No samples give NAN rather than a zero that would read as a perfect result.
double Stats::Mean() const {
  if (v.empty()) return NAN;
  double s = 0;
  for (double x : v) s += x;
  return s / static_cast<double>(v.size());
}

// Sorts a copy and takes the nearest rank without interpolating: for 11 samples and q = 0.5, 0.5 ×
// 10 + 0.5 = 5.5 is cut to index 5, the middle one. The index is capped at the last sample.
double Stats::Pct(double q) const {
  if (v.empty()) return NAN;
  std::vector<double> c = v;
  std::sort(c.begin(), c.end());
  return c[std::min(c.size() - 1, static_cast<std::size_t>(q * static_cast<double>(c.size() - 1) + 0.5))];
}

namespace {

// The attribute sits on a declaration of its own and lets the compiler check the arguments against
// the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // Text beyond 511 characters is cut, so each piece of the report has to stay shorter than that.
  char buf[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

using servermodel::Vec;

// The difference is wrapped before its size is taken, so 179 and -179 degrees are 2 apart and not
// 358.
double Gap(double a, double b) { return std::fabs(NormalizeAngle(static_cast<float>(a - b), -180.0f)); }

struct Mover {
  int id;
  Vec target;
};

Vec RandomSpot(std::mt19937_64& rng, double xr = 45, double yr = 28) {
  std::uniform_real_distribution<double> x(-xr, xr), y(-yr, yr);
  return Vec{x(rng), y(rng)};
}

// Turns a player toward its target, or dashes toward it; a new target on arrival.
void Steer(testsupport::WorldScene& s, Mover& m, std::mt19937_64& rng) {
  const servermodel::Player& p = s.model().player(m.id);
  const double dx = m.target.x - p.pos.x, dy = m.target.y - p.pos.y;
  // A target drawn here counts from the next call; dx and dy still point to the old one.
  if (std::hypot(dx, dy) < 2.0) m.target = RandomSpot(rng);
  const double want = std::atan2(dy, dx) * 57.2958;
  const double turn = NormalizeAngle(static_cast<float>(want - p.body_deg()), -180.0f);
  char text[64];
  // Over 15 degrees off it only turns; otherwise it dashes with a power from 40 to 100.
  if (std::fabs(turn) > 15.0) std::snprintf(text, sizeof text, "(turn %.1f)", turn);
  else std::snprintf(text, sizeof text, "(dash %d)", 40 + static_cast<int>(rng() % 61));
  s.Command(m.id, text);
}

}  // namespace

AccuracyFigures RunAccuracyScene(int cycles, std::uint64_t seed, bool noise, const std::function<void()>& before_update,
                                 const std::function<void()>& after_update) {
  AccuracyFigures f;
  // The number of measured cycles, which matches the k < 50 skip in the loop; `cycles` should be
  // above 50.
  f.cycles = cycles - 50;
  servermodel::Config c;
  c.noise = noise;
  // The server's noise and the scene's own draws start from the same seed, so a run can be
  // repeated.
  c.seed = seed;
  // Ten teammates and eleven opponents, 21 players besides the agent.
  testsupport::WorldScene s(c, 10, 11);
  std::mt19937_64 rng(seed);
  std::vector<Mover> movers;
  for (int id : s.others()) {
    const Vec at = RandomSpot(rng);
    s.model().place_player(id, at, static_cast<double>(rng() % 360) - 180.0);
    movers.push_back(Mover{id, RandomSpot(rng)});
  }
  s.model().place_player(s.me(), {-5, 0}, 0);
  s.model().place_ball({0, 0}, {1.2, 0.4});
  Vec my_target = RandomSpot(rng, 35, 22);

  Stats &self_err = f.self_err, &face_err = f.face_err, &head_err = f.head_err, &ball_vel = f.ball_vel,
        &update_us = f.update_us;
  Stats* ball_band = f.ball_band;
  Stats* ball_valid = f.ball_valid;
  long &inside = f.inside, &inside_total = f.inside_total, &radius_in = f.radius_in;
  long* per_inside = f.per_inside;
  long* per_total = f.per_total;
  int neck_phase = 0;
  const VIEWWIDTH widths[3] = {VW_Normal, VW_Narrow, VW_Wide};
  s.before_update = before_update;
  s.after_update = after_update;

  for (int k = 0; k < cycles; ++k) {
    // Play goes on whatever happens (a goal, the ball out): the referee is not measured.
    if (!(s.model().play_mode() == servermodel::PlayMode{servermodel::Mode::PlayOn, 0}))
      s.model().set_play_mode({servermodel::Mode::PlayOn, 0});
    // These commands are sent before s.Cycle, so they are in place when the model steps.
    for (Mover& m : movers) Steer(s, m, rng);
    // The other player nearest to the ball runs to it and kicks it towards a spot.
    {
      const servermodel::Ball& b = s.model().ball();
      Mover* chaser = nullptr;
      double best = 1e9;
      for (Mover& m : movers) {
        const servermodel::Player& p = s.model().player(m.id);
        const double d = std::hypot(p.pos.x - b.pos.x, p.pos.y - b.pos.y);
        if (d < best) {
          best = d;
          chaser = &m;
        }
      }
      if (chaser) {
        const servermodel::Player& p = s.model().player(chaser->id);
        if (best < 1.0) {
          const Vec to = RandomSpot(rng, 35, 22);
          // A kick's direction is relative to the body, hence the body angle taken off the field
          // direction.
          const double dir = std::atan2(to.y - b.pos.y, to.x - b.pos.x) * 57.2958 - p.body_deg();
          char text[64];
          std::snprintf(text, sizeof text, "(kick %d %.0f)", 40 + static_cast<int>(rng() % 61),
                        NormalizeAngle(static_cast<float>(dir), -180.0f));
          s.Command(chaser->id, text);
          chaser->target = RandomSpot(rng);
        } else {
          // Steer has already run in this cycle, so the chaser heads for this spot from the next
          // one.
          chaser->target = Vec{b.pos.x, b.pos.y};
        }
      }
    }
    // Runs after the world update and before the agent's commands are forwarded, so the agent
    // decides on its fresh beliefs.
    s.Cycle([&] {
      // The agent runs about, scans with its neck and changes its view now and then.
      const servermodel::Player& me = s.model().player(s.me());
      // Half the time it runs to where it believes the ball is, else to a spot.
      if ((k / 150) % 2 == 1 && wm::ball.known) my_target = Vec{wm::ball.pos.x, wm::ball.pos.y};
      const double dx = my_target.x - wm::Self.pos.x, dy = my_target.y - wm::Self.pos.y;
      if (std::hypot(dx, dy) < 3.0) my_target = RandomSpot(rng, 35, 22);
      const float turn = NormalizeAngle(static_cast<float>(std::atan2(dy, dx) * 57.2958) - wm::Self.bodyfacing, -180.0f);
      if (std::fabs(turn) > 20.0f) Skill::action.turn(turn);
      else Skill::action.dash(60.0f + static_cast<float>(rng() % 41));
      neck_phase = (neck_phase + 1) % 16;
      // A sweep of 16 steps: phases 0 to 7 go from -60 up to 45 degrees, phases 8 to 15 from 60
      // down to -45, and then it starts again at -60.
      const float want_neck = (neck_phase < 8 ? -60.0f : 60.0f) + (neck_phase % 8) * (neck_phase < 8 ? 15.0f : -15.0f);
      // turn_neck is given a change of angle, so the present neck angle is taken off the wanted
      // one.
      Skill::action.turn_neck(want_neck - static_cast<float>(me.neck_deg()));
      // The view changes at k = 59, 119, 179 and so on, to normal, narrow and wide in turn.
      if (k % 60 == 59) Perceptron::sensory.change_view(widths[(k / 60) % 3], VQ_High);
    });
    if (k < 50) continue;  // start-up
    update_us.Add(s.update_us);
    const servermodel::CycleRecord& t = s.Truth();
    const servermodel::Player& me = s.TruthOf(s.me());
    self_err.Add(std::hypot(wm::Self.pos.x - me.pos.x, wm::Self.pos.y - me.pos.y));
    face_err.Add(Gap(wm::Self.bodyfacing, me.body_deg()));
    head_err.Add(Gap(wm::Self.headfacing, me.body_deg() + me.neck_deg()));
    // Bands go by the true distance from agent to ball, so a wrong belief cannot move a sample to
    // another band. Exactly 10 m falls in the second band, and from 40 m on nothing is counted.
    const double bd = std::hypot(t.ball.pos.x - me.pos.x, t.ball.pos.y - me.pos.y);
    const double be = std::hypot(wm::ball.pos.x - t.ball.pos.x, wm::ball.pos.y - t.ball.pos.y);
    if (wm::ball.known) {
      if (bd < 10) ball_band[0].Add(be);
      else if (bd < 20) ball_band[1].Add(be);
      else if (bd < 40) ball_band[2].Add(be);
      const int band = bd < 10 ? 0 : bd < 20 ? 1 : bd < 40 ? 2 : -1;
      // A subset of the samples in ball_band: those where the world model also calls the position
      // valid.
      if (band >= 0 && wm::ball.pos_valid()) ball_valid[band].Add(be);
      if (bd < 10) ball_vel.Add(std::hypot(wm::ball.vel.x - t.ball.vel.x, wm::ball.vel.y - t.ball.vel.y));
    }
    for (const servermodel::Player& p : t.players) {
      if (p.id == s.me()) continue;
      // Left-side players keep numbers 1 to 11 and the others get 12 to 22, so number 3 on the
      // right is 14 and counts at index 13.
      const int n = p.side == 'l' ? p.unum : p.unum + 11;
      Player& m = wm::GetPlayer(n);
      if (&m == &wm::NULLPLAYER || &m == &wm::Self) continue;
      const int now = wm::situation.CurrentTime;
      // Counted before the player is known to have a region, so unknown players and invalid
      // regions lower the percentage.
      ++inside_total;
      ++per_total[n - 1];
      // Measured from where the agent believes it is, so its own position error counts against the
      // region as well.
      const TVector<float> rel = TVector<float>(static_cast<float>(p.pos.x), static_cast<float>(p.pos.y)) - wm::Self.pos;
      bool in = false;
      if (m.known && m.domain.IsKnown(now) && m.domain.At(now).valid) {
        const RingSector& d = m.domain.At(now);
        in = d.IsWithin(rel.Angle(), rel.mod());
      }
      if (in) {
        ++inside;
        ++per_inside[n - 1];
      }
      // A separate, simpler test in field coordinates; it does not need a valid region and shares
      // the total with `inside`.
      if (m.known && std::hypot(m.pos.x - p.pos.x, m.pos.y - p.pos.y) <= m.active_radius) ++radius_in;
    }
  }
  return f;
}

std::string AccuracyFigures::Report(std::uint64_t seed) const {
  std::string out;
  out += Format("\nWorld model against ground truth: %d cycles (after 50 of start-up), seed %llu, noise on\n",
              cycles, static_cast<unsigned long long>(seed));
  out += Format("  self position error      mean %.3f m   p95 %.3f m\n", self_err.Mean(), self_err.Pct(0.95));
  out += Format("  body facing error        mean %.2f deg p95 %.2f deg\n", face_err.Mean(), face_err.Pct(0.95));
  out += Format("  head facing error        mean %.2f deg p95 %.2f deg\n", head_err.Mean(), head_err.Pct(0.95));
  const char* bands[3] = {"0-10", "10-20", "20-40"};
  for (int i = 0; i < 3; ++i)
    out += Format("  ball position %5s m    mean %.3f m   p95 %.3f m  (%zu cycles)\n", bands[i], ball_band[i].Mean(),
                ball_band[i].Pct(0.95), ball_band[i].v.size());
  for (int i = 0; i < 3; ++i)
    out += Format("  ball position %5s m    mean %.3f m   p95 %.3f m  while valid (%zu cycles)\n", bands[i],
                ball_valid[i].Mean(), ball_valid[i].Pct(0.95), ball_valid[i].v.size());
  out += Format("  ball velocity within 10 m mean %.3f m/cycle p95 %.3f\n", ball_vel.Mean(), ball_vel.Pct(0.95));
  // With no samples the divisor is 1, so the line shows 0.0% instead of dividing by zero.
  out += Format("  players inside their region: %.1f%% of player-cycles (inside pos +- radius: %.1f%%)\n",
              100.0 * inside / std::max(1L, inside_total), 100.0 * radius_in / std::max(1L, inside_total));
  out += Format("   by number:");
  // Numbers without samples are left out, which avoids a division by zero and drops the agent's
  // own number.
  for (int n = 1; n <= 22; ++n)
    if (per_total[n - 1]) out += Format(" %d:%.0f%%", n, 100.0 * per_inside[n - 1] / per_total[n - 1]);
  out += Format("\n  world update per cycle   median %.1f us  p99 %.1f us\n", update_us.Pct(0.5), update_us.Pct(0.99));
  return out;
}


}  // namespace testsupport
