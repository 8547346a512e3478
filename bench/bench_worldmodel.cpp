// Accuracy of the world model against the server model's ground truth, with the
// server's realistic seeded noise: the agent, the ball and 21 other players moving, the
// view width changing. The agent's messages go through its own dispatch and world
// update as on the live link. Prints the figures once, then times nothing further.
//
//   build/bench/bench_worldmodel [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "perception/perceptron.h"
#include "skills/skill.h"
#include "support/wm_scene.h"
#include "worldmodel/unknownplayer.h"
#include "worldmodel/worldmodel.h"

// ---------------------------------------------------------------------------------------
// Heap allocations while the world update runs.
// ---------------------------------------------------------------------------------------

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using servermodel::Vec;

struct Stats {
  std::vector<double> v;
  void Add(double x) { v.push_back(x); }
  double Mean() const {
    if (v.empty()) return NAN;
    double s = 0;
    for (double x : v) s += x;
    return s / v.size();
  }
  double Pct(double q) const {
    if (v.empty()) return NAN;
    std::vector<double> c = v;
    std::sort(c.begin(), c.end());
    return c[std::min(c.size() - 1, static_cast<std::size_t>(q * (c.size() - 1) + 0.5))];
  }
};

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
  if (std::hypot(dx, dy) < 2.0) m.target = RandomSpot(rng);
  const double want = std::atan2(dy, dx) * 57.2958;
  const double turn = NormalizeAngle(static_cast<float>(want - p.body_deg()), -180.0f);
  char text[64];
  if (std::fabs(turn) > 15.0) std::snprintf(text, sizeof text, "(turn %.1f)", turn);
  else std::snprintf(text, sizeof text, "(dash %d)", 40 + static_cast<int>(rng() % 61));
  s.Command(m.id, text);
}

void RunScene(int cycles, std::uint64_t seed, bool print) {
  servermodel::Config c;
  c.noise = true;
  c.seed = seed;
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

  Stats self_err, face_err, head_err, ball_band[3], ball_valid[3], ball_vel, update_us;
  long inside = 0, inside_total = 0, radius_in = 0;
  long per_inside[22] = {}, per_total[22] = {};
  long update_allocs = 0;
  int neck_phase = 0;
  const VIEWWIDTH widths[3] = {VW_Normal, VW_Narrow, VW_Wide};
  s.before_update = [] { counting = true; };
  s.after_update = [] { counting = false; };

  for (int k = 0; k < cycles; ++k) {
    // Play goes on whatever happens (a goal, the ball out): the referee is not measured.
    if (!(s.model().play_mode() == servermodel::PlayMode{servermodel::Mode::PlayOn, 0}))
      s.model().set_play_mode({servermodel::Mode::PlayOn, 0});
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
          const double dir = std::atan2(to.y - b.pos.y, to.x - b.pos.x) * 57.2958 - p.body_deg();
          char text[64];
          std::snprintf(text, sizeof text, "(kick %d %.0f)", 40 + static_cast<int>(rng() % 61),
                        NormalizeAngle(static_cast<float>(dir), -180.0f));
          s.Command(chaser->id, text);
          chaser->target = RandomSpot(rng);
        } else {
          chaser->target = Vec{b.pos.x, b.pos.y};
        }
      }
    }
    const long before = allocations.load();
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
      const float want_neck = (neck_phase < 8 ? -60.0f : 60.0f) + (neck_phase % 8) * (neck_phase < 8 ? 15.0f : -15.0f);
      Skill::action.turn_neck(want_neck - static_cast<float>(me.neck_deg()));
      if (k % 60 == 59) Perceptron::sensory.change_view(widths[(k / 60) % 3], VQ_High);
    });
    if (k < 50) continue;  // start-up
    update_allocs += allocations.load() - before;
    update_us.Add(s.update_us);
    const servermodel::CycleRecord& t = s.Truth();
    const servermodel::Player& me = s.TruthOf(s.me());
    self_err.Add(std::hypot(wm::Self.pos.x - me.pos.x, wm::Self.pos.y - me.pos.y));
    face_err.Add(Gap(wm::Self.bodyfacing, me.body_deg()));
    head_err.Add(Gap(wm::Self.headfacing, me.body_deg() + me.neck_deg()));
    const double bd = std::hypot(t.ball.pos.x - me.pos.x, t.ball.pos.y - me.pos.y);
    const double be = std::hypot(wm::ball.pos.x - t.ball.pos.x, wm::ball.pos.y - t.ball.pos.y);
    if (wm::ball.known) {
      if (bd < 10) ball_band[0].Add(be);
      else if (bd < 20) ball_band[1].Add(be);
      else if (bd < 40) ball_band[2].Add(be);
      const int band = bd < 10 ? 0 : bd < 20 ? 1 : bd < 40 ? 2 : -1;
      if (band >= 0 && wm::ball.pos_valid()) ball_valid[band].Add(be);
      if (bd < 10) ball_vel.Add(std::hypot(wm::ball.vel.x - t.ball.vel.x, wm::ball.vel.y - t.ball.vel.y));
    }
    for (const servermodel::Player& p : t.players) {
      if (p.id == s.me()) continue;
      const int n = p.side == 'l' ? p.unum : p.unum + 11;
      Player& m = wm::GetPlayer(n);
      if (&m == &wm::NULLPLAYER || &m == &wm::Self) continue;
      const int now = wm::situation.CurrentTime;
      ++inside_total;
      ++per_total[n - 1];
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
      if (m.known && std::hypot(m.pos.x - p.pos.x, m.pos.y - p.pos.y) <= m.active_radius) ++radius_in;
      if (std::getenv("WM_TRACE") && n == std::atoi(std::getenv("WM_TRACE")))
        std::printf("t=%d n=%d known=%d conf=%.2f dom=%d in=%d pos(%.1f %.1f) true(%.1f %.1f) r=%.1f last=%d\n", now, n,
                    m.known, m.conf, m.domain.IsKnown(now) && m.domain.At(now).valid, in, m.pos.x, m.pos.y, p.pos.x,
                    p.pos.y, m.active_radius, m.last_seen_time);
    }
  }
  if (!print) return;
  std::printf("\nWorld model against ground truth: %d cycles (after 50 of start-up), seed %llu, noise on\n",
              cycles - 50, static_cast<unsigned long long>(seed));
  std::printf("  self position error      mean %.3f m   p95 %.3f m\n", self_err.Mean(), self_err.Pct(0.95));
  std::printf("  body facing error        mean %.2f deg p95 %.2f deg\n", face_err.Mean(), face_err.Pct(0.95));
  std::printf("  head facing error        mean %.2f deg p95 %.2f deg\n", head_err.Mean(), head_err.Pct(0.95));
  const char* bands[3] = {"0-10", "10-20", "20-40"};
  for (int i = 0; i < 3; ++i)
    std::printf("  ball position %5s m    mean %.3f m   p95 %.3f m  (%zu cycles)\n", bands[i], ball_band[i].Mean(),
                ball_band[i].Pct(0.95), ball_band[i].v.size());
  for (int i = 0; i < 3; ++i)
    std::printf("  ball position %5s m    mean %.3f m   p95 %.3f m  while valid (%zu cycles)\n", bands[i],
                ball_valid[i].Mean(), ball_valid[i].Pct(0.95), ball_valid[i].v.size());
  std::printf("  ball velocity within 10 m mean %.3f m/cycle p95 %.3f\n", ball_vel.Mean(), ball_vel.Pct(0.95));
  std::printf("  players inside their region: %.1f%% of player-cycles (inside pos +- radius: %.1f%%)\n",
              100.0 * inside / std::max(1L, inside_total), 100.0 * radius_in / std::max(1L, inside_total));
  std::printf("   by number:");
  for (int n = 1; n <= 22; ++n)
    if (per_total[n - 1]) std::printf(" %d:%.0f%%", n, 100.0 * per_inside[n - 1] / per_total[n - 1]);
  std::printf("\n  world update per cycle   median %.1f us  p99 %.1f us\n", update_us.Pct(0.5), update_us.Pct(0.99));
  std::printf("  heap allocations in the world update after start-up: %ld\n\n", update_allocs);
}

void BM_WorldModelAccuracy(benchmark::State& state) {
  bool first = true;
  for (auto _ : state) {
    RunScene(static_cast<int>(state.range(0)), 1, first);
    first = false;
  }
}
BENCHMARK(BM_WorldModelAccuracy)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
