/*
 * Feeds parameter messages into two pieces of shared state: the static ServerParam members and the
 * wm::playertypes table. A server_param text passes through an OurParamReader over
 * ServerParam::OptionList, is checked, and is then converted in place, while received_times keeps
 * the raw times for the next message to start from. Player type records are read by position
 * instead of by key and enter the table only when complete. ParseParamV8 forwards each call to
 * ParseParamV7.
 */
#include "runtime/parseparam.h"

#include <climits>
#include <cstdint>

#include "runtime/log.h"
#include "runtime/paramreaderutil.h"
#include "runtime/serverparam.h"
#include "runtime/smp_func.h"
#include "worldmodel/player.h"
#include "worldmodel/worldmodel.h"

namespace {

// The time values as the server sent them, before conversion and scaling; a message
// that omits one of them keeps this value, not the converted one.
struct ReceivedTimes {
  // Multiplied by 1000 and divided by simulator_step to get cycles, so it counts seconds when the
  // step is in milliseconds.
  int half_time;
  int simulator_step;
  int send_step;
  int send_vi_step;
  int synch_offset;
  int sense_body_step;
  int slow_down_factor;
};

// The static is filled on the first call, which therefore has to come before any conversion;
// Parse_ServerParams makes it its first statement.
ReceivedTimes& received_times() {
  // Captured from the compiled defaults at the first message.
  static ReceivedTimes times{ServerParam::half_time,     ServerParam::simulator_step,
                             ServerParam::send_step,     ServerParam::send_vi_step,
                             ServerParam::synch_offset,  ServerParam::sense_body_step,
                             ServerParam::slow_down_factor};
  return times;
}

// True when a number (a digit, '-' or '.', as get_float looks for) lies ahead.
bool number_ahead(const char* p) {
  while (*p && !(*p >= '0' && *p <= '9') && *p != '-' && *p != '.') ++p;
  return *p != '\0';
}

int clamp_to_int(std::int64_t value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

// The order is fixed: put back the raw times, read the message over them, refuse unusable values,
// save the raw times, then convert and scale. Saving after the conversion would make the next
// message convert again.
void ParseParamV7::Parse_ServerParams(const char* text) {
  ReceivedTimes& before = received_times();
  ServerParam::half_time = before.half_time;
  ServerParam::simulator_step = before.simulator_step;
  ServerParam::send_step = before.send_step;
  ServerParam::send_vi_step = before.send_vi_step;
  ServerParam::synch_offset = before.synch_offset;
  ServerParam::sense_body_step = before.sense_body_step;
  ServerParam::slow_down_factor = before.slow_down_factor;

  OurParamReader reader;
  reader.AddItems(ServerParam::OptionList);
  reader.ParseOptions(text);

  // Values that later divide or scale must stay usable.
  if (ServerParam::simulator_step <= 0) {
    my_error("server_param: simulator_step %d refused, keeping %d", ServerParam::simulator_step,
             before.simulator_step);
    ServerParam::simulator_step = before.simulator_step;
  }
  if (ServerParam::slow_down_factor < 1) {
    my_error("server_param: slow_down_factor %d refused, keeping %d",
             ServerParam::slow_down_factor, before.slow_down_factor);
    ServerParam::slow_down_factor = before.slow_down_factor;
  }
  // With the defaults, 300 * 1000 / 100 gives 3000 cycles. The product is taken in 64 bits because
  // a half_time above 2147483 would overflow an int.
  std::int64_t half_cycles =
      static_cast<std::int64_t>(ServerParam::half_time) * 1000 / ServerParam::simulator_step;
  // Also catches a half shorter than one step. The kept half_time can fail too when the message
  // brought a very long step, hence the second calculation and the floor of one cycle.
  if (half_cycles <= 0) {
    my_error("server_param: half_time %d refused, keeping %d", ServerParam::half_time,
             before.half_time);
    ServerParam::half_time = before.half_time;
    half_cycles =
        static_cast<std::int64_t>(ServerParam::half_time) * 1000 / ServerParam::simulator_step;
    if (half_cycles <= 0) half_cycles = 1;
  }

  before = ReceivedTimes{ServerParam::half_time,     ServerParam::simulator_step,
                         ServerParam::send_step,     ServerParam::send_vi_step,
                         ServerParam::synch_offset,  ServerParam::sense_body_step,
                         ServerParam::slow_down_factor};

  ServerParam::half_time = clamp_to_int(half_cycles);
  ServerParam::player_speed_max =
      PlayerType::EffectiveSpeedMax(ServerParam::player_speed_max, ServerParam::dash_power_rate,
                                    1.0f, ServerParam::player_decay);
  ServerParam::kickable_area =
      ServerParam::kickable_margin + ServerParam::ball_size + ServerParam::player_size;

  // Scaling follows the cycle count, so a factor of 2 turns simulator_step 100 into 200 but leaves
  // half_time at 3000.
  const std::int64_t factor = ServerParam::slow_down_factor;
  ServerParam::send_vi_step = clamp_to_int(ServerParam::send_vi_step * factor);
  ServerParam::simulator_step = clamp_to_int(ServerParam::simulator_step * factor);
  ServerParam::send_step = clamp_to_int(ServerParam::send_step * factor);
  ServerParam::synch_offset = clamp_to_int(ServerParam::synch_offset * factor);
  ServerParam::sense_body_step = clamp_to_int(ServerParam::sense_body_step * factor);
}

void ParseParamV7::Parse_PlayerParams(const char* text) { (void)text; }

// After the id come eleven numbers in the order of the fields array, so reordering that array puts
// values into the wrong fields. The local record keeps a message that ends early from touching the
// table.
void ParseParamV7::Parse_PlayerTypes(const char* text) {
  const char* cursor = text;
  int id = get_int(cursor);
  if (id < 0 || id >= wm::kMaxPlayerTypes) {
    my_error("player_type: id %d refused (types 0 to %d)", id, wm::kMaxPlayerTypes - 1);
    return;
  }
  PlayerType type;
  type.type_id = static_cast<float>(id);
  float* const fields[] = {&type.player_speed_max, &type.stamina_inc_max, &type.player_decay,
                           &type.inertia_moment,   &type.dash_power_rate, &type.player_size,
                           &type.kickable_margin,  &type.kick_rand,       &type.extra_stamina,
                           &type.effort_max,       &type.effort_min};
  for (float* field : fields) {
    if (!number_ahead(cursor)) {
      my_error("player_type %d: message ends early, ignored", id);
      return;
    }
    *field = get_float(cursor);
  }
  type.SetDerivedValues();
  // Room for every accepted id, made at the first message (at start-up, before the other
  // threads run): growing the table later never moves the records others read.
  wm::playertypes.reserve(wm::kMaxPlayerTypes);
  // Ids may arrive out of order: id 3 on an empty table makes four records, with 0 to 2
  // default-made until their own messages come.
  if (static_cast<std::size_t>(id) >= wm::playertypes.size()) {
    wm::playertypes.resize(static_cast<std::size_t>(id) + 1);
  }
  wm::playertypes[static_cast<std::size_t>(id)] = type;
}

void ParseParamV7::Parse_PlayerTypeChange(const char* text) {
  const char* cursor = text;
  int number = get_int(cursor);
  advance_past_space(cursor);
  if (*cursor == ')' || *cursor == '\0') return;
  int type = get_int(cursor);
  if (!wm::ChangePlayerType(number, type)) {
    my_error("change_player_type %d %d refused", number, type);
  }
}

void ParseParamV8::Parse_ServerParams(const char* text) { ParseParamV7::Parse_ServerParams(text); }
void ParseParamV8::Parse_PlayerParams(const char* text) { ParseParamV7::Parse_PlayerParams(text); }
void ParseParamV8::Parse_PlayerTypes(const char* text) { ParseParamV7::Parse_PlayerTypes(text); }
void ParseParamV8::Parse_PlayerTypeChange(const char* text) {
  ParseParamV7::Parse_PlayerTypeChange(text);
}
