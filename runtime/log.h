// Logs and console diagnostics.
#ifndef RUNTIME_LOG_H
#define RUNTIME_LOG_H

// The console diagnostic line: the team name, " (player ", the uniform number,
// ",time ", the current cycle, "): ", the formatted message and a newline, on standard
// output, flushed.
void my_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif
