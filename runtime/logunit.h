// One buffered text log file with 64 switchable levels, a label per level and a cycle
// window; every line carries the player number and the cycle.
#ifndef RUNTIME_LOGUNIT_H
#define RUNTIME_LOGUNIT_H

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <mutex>

class LogInfo {
 public:
  static constexpr int kLevels = 64;
  static constexpr std::size_t kLabelCapacity = 16;      // 15 characters and the NUL
  static constexpr std::size_t kMessageCapacity = 16392;  // one formatted message
  static constexpr std::size_t kOutputCapacity = 40980;   // lines not yet written
  static constexpr std::size_t kOutputMark = 40879;       // written out beyond this
  static constexpr std::size_t kNameCapacity = 100;

  // All levels off, no labels, no file, window [0, 12000), player -1, no locking.
  explicit LogInfo(int flush_interval);
  virtual ~LogInfo();
  LogInfo(const LogInfo&) = delete;
  LogInfo& operator=(const LogInfo&) = delete;

  // Appends one line: the prefix "(p%d,t%d)[label]" ("(p%d,t%d)" without a label), the
  // text and a newline.
  virtual void LogCore(int level, const char* text);
  // A file is open, the level is 0-63 and on, the log is not suspended and the cycle
  // lies in the window.
  virtual bool CanLog(int level);

  // Creates the file (emptying an existing one) when none is open yet. False when the
  // file cannot be created, or the name is longer than 99 characters: the log then
  // stays closed and writes nothing.
  bool AssociateFile(const char* name);
  // Writes out the buffered lines and closes the file; later lines are dropped.
  void Close();

  void SetLogOn(int level);   // levels outside 0-63 are ignored
  void SetLogOff(int level);
  // A label longer than 15 characters keeps its first 15.
  void SetLabel(int level, const char* text);
  // From now on every LogAction runs under this log's mutex.
  void Init_Mutex_Guard();

  void LogAction(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void LogAction(const char* format, ...) __attribute__((format(printf, 2, 3)));  // level 0

  // Written by the message side at any time, read in every line.
  void SetPlayerNumber(int number) { player_number_.store(number, std::memory_order_relaxed); }
  void SetCycle(int cycle) { cycle_.store(cycle, std::memory_order_relaxed); }
  void SetSuspended(bool suspended) { suspended_.store(suspended, std::memory_order_relaxed); }
  void SetCycleWindow(int first, int end);

  int PlayerNumber() const { return player_number_.load(std::memory_order_relaxed); }
  int Cycle() const { return cycle_.load(std::memory_order_relaxed); }
  bool IsOpen() const { return file_ != nullptr; }
  const char* Label(int level) const;
  const char* FileName() const { return file_name_; }

 protected:
  // Adds prefix, text and a newline to the output buffer, writing the buffer out first
  // when the line would not fit below the mark.
  void AppendLine(const char* prefix, const char* text);

 private:
  void WriteOut();
  void FormatAndLog(int level, const char* format, va_list args);

  bool level_on_[kLevels] = {};
  char message_[kMessageCapacity] = {};
  char prefix_[100] = {};
  char output_[kOutputCapacity] = {};
  std::size_t used_ = 0;
  char labels_[kLevels][kLabelCapacity] = {};
  char file_name_[kNameCapacity] = {};
  std::FILE* file_ = nullptr;
  int line_count_ = 0;
  int flush_interval_;
  int first_cycle_ = 0;
  int end_cycle_ = 12000;
  std::atomic<int> player_number_{-1};
  std::atomic<int> cycle_{0};
  std::atomic<bool> suspended_{false};
  bool locking_ = false;
  std::mutex mutex_;
};

// A log whose lines carry no prefix.
class LogData : public LogInfo {
 public:
  using LogInfo::LogInfo;
  void LogCore(int level, const char* text) override;
};

#endif
