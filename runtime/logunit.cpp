/*
 * Turns messages into prefixed lines and gathers them in memory before they reach the file.
 * LogAction asks CanLog, formats into a member buffer and hands the text to the virtual LogCore,
 * which builds the prefix and passes both to AppendLine; a subclass changes the form of a line by
 * overriding LogCore. The message, prefix and output buffers are shared by all callers, so
 * LogAction calls from several threads need Init_Mutex_Guard first. A direct LogCore call takes no
 * lock and skips the checks of level switch, suspension and cycle window.
 */
#include "runtime/logunit.h"

#include <cstdarg>
#include <cstring>

LogInfo::LogInfo(int flush_interval) : flush_interval_(flush_interval) {}

// Lines below the output mark may still be only in memory, so destruction goes through Close to
// save them.
LogInfo::~LogInfo() { Close(); }

bool LogInfo::AssociateFile(const char* name) {
  if (file_) return false;
  std::size_t length = std::strlen(name);
  // The NUL needs a place too: 99 characters fit, 100 are refused, and so is an empty name.
  if (length == 0 || length >= kNameCapacity) return false;
  std::memcpy(file_name_, name, length + 1);
  file_ = std::fopen(name, "w");
  return file_ != nullptr;
}

void LogInfo::Close() {
  std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
  if (locking_) lock.lock();
  if (!file_) return;
  WriteOut();
  std::fclose(file_);
  file_ = nullptr;
}

void LogInfo::SetLogOn(int level) {
  if (level >= 0 && level < kLevels) level_on_[level] = true;
}

void LogInfo::SetLogOff(int level) {
  if (level >= 0 && level < kLevels) level_on_[level] = false;
}

void LogInfo::SetLabel(int level, const char* text) {
  if (level < 0 || level >= kLevels) return;
  std::snprintf(labels_[level], kLabelCapacity, "%s", text ? text : "");
}

const char* LogInfo::Label(int level) const {
  if (level < 0 || level >= kLevels) return "";
  return labels_[level];
}

void LogInfo::Init_Mutex_Guard() { locking_ = true; }

void LogInfo::SetCycleWindow(int first, int end) {
  first_cycle_ = first;
  end_cycle_ = end;
}

bool LogInfo::CanLog(int level) {
  if (!file_ || level < 0 || level >= kLevels || !level_on_[level]) return false;
  if (suspended_.load(std::memory_order_relaxed)) return false;
  int cycle = Cycle();
  // The end is exclusive: with the initial window, cycle 11999 is logged and cycle 12000 is not.
  return cycle >= first_cycle_ && cycle < end_cycle_;
}

void LogInfo::LogAction(int level, const char* format, ...) {
  if (!CanLog(level)) return;
  va_list args;
  va_start(args, format);
  FormatAndLog(level, format, args);
  va_end(args);
}

void LogInfo::LogAction(const char* format, ...) {
  if (!CanLog(0)) return;
  va_list args;
  va_start(args, format);
  FormatAndLog(0, format, args);
  va_end(args);
}

void LogInfo::FormatAndLog(int level, const char* format, va_list args) {
  std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
  if (locking_) lock.lock();
  // A message longer than the buffer keeps its beginning.
  std::vsnprintf(message_, sizeof message_, format, args);
  LogCore(level, message_);
}

void LogInfo::LogCore(int level, const char* text) {
  if (!file_ || level < 0 || level >= kLevels) return;
  if (labels_[level][0] != '\0') {
    std::snprintf(prefix_, sizeof prefix_, "(p%d,t%d)[%s]", PlayerNumber(), Cycle(), labels_[level]);
  } else {
    std::snprintf(prefix_, sizeof prefix_, "(p%d,t%d)", PlayerNumber(), Cycle());
  }
  AppendLine(prefix_, text);
}

void LogInfo::AppendLine(const char* prefix, const char* text) {
  if (!file_) return;
  const std::size_t prefix_length = std::strlen(prefix);
  const std::size_t text_length = std::strlen(text);
  const std::size_t line_length = prefix_length + text_length + 1;
  // The newline is left out of this sum. With 40000 bytes used, a prefix of 10 and a text of 869
  // reach exactly 40879 and still join the buffer, leaving used_ at 40880; one more character
  // writes the buffer out first.
  if (used_ > 0 && used_ + prefix_length + text_length > kOutputMark) {
    WriteOut();
    std::fflush(file_);
  }
  // A line too large for the buffer always finds it already emptied by the step above, so writing
  // it directly keeps the lines in order.
  if (used_ + line_length <= kOutputCapacity) {
    std::memcpy(output_ + used_, prefix, prefix_length);
    std::memcpy(output_ + used_ + prefix_length, text, text_length);
    output_[used_ + line_length - 1] = '\n';
    used_ += line_length;
  } else {
    // A line larger than the whole buffer (only a direct LogCore call can make one)
    // goes straight to the file.
    std::fwrite(prefix, 1, prefix_length, file_);
    std::fwrite(text, 1, text_length, file_);
    std::fputc('\n', file_);
  }
  if (++line_count_ >= flush_interval_) {
    std::fflush(file_);
    line_count_ = 0;
  }
}

// Passes the bytes to stdio only; both callers follow it with fflush or fclose, which push them
// on.
void LogInfo::WriteOut() {
  if (used_ > 0) std::fwrite(output_, 1, used_, file_);
  used_ = 0;
}

void LogData::LogCore(int level, const char* text) {
  // The level needs only to be in range, as no label is looked up; AppendLine drops the line when
  // no file is open.
  if (level < 0 || level >= kLevels) return;
  AppendLine("", text);
}
