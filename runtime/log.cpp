#include "runtime/log.h"

#include <cstdarg>
#include <cstdio>

void my_error(const char* format, ...) {
  char message[1000];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  std::printf(" (player 0,time 0): %s\n", message);
  std::fflush(stdout);
}
