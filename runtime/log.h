// Logs and console diagnostics.
#ifndef RUNTIME_LOG_H
#define RUNTIME_LOG_H

#include <fstream>

#include "runtime/logunit.h"

class Log {
 public:
  Log() = delete;

  static LogInfo rec;     // decision log (option do_log)
  static LogInfo recmsg;  // message timing log (option do_rec)
  static LogInfo logmat;  // match record (option do_mat), the one log with a mutex
  static std::ofstream logvesk;  // world dump of the offline replay (do_vesk_all)

  // Opens and sets up the logs that the options ask for, under the file names that
  // GetOptions built.
  static void InitLog();
};

// Console lines are printed while this is set (initially 1).
extern int enable_my_error;

// The console diagnostic line: the team name, " (player ", the uniform number,
// ",time ", the current cycle, "): ", the formatted message (at most 999 characters) and
// a newline, on standard output, flushed. Lines from different threads never mix.
void my_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif
