// The offline replay client: feeds a match record written by the live client (option
// do_mat) through perception and decision, cycle by cycle, with no server and no
// socket (every command the decision sends is dropped), and can write a world dump of
// each cycle for an external viewer (options do_vesk_all, do_vesk_pass_only).
//
// The process entry does not start it; InitInstance_E is its entry.
#ifndef RUNTIME_OFFCLIENT_H
#define RUNTIME_OFFCLIENT_H

#include <cstddef>
#include <string>

// The labels of the match record's lines, in the order of its levels.
enum MatchLabel {
  ML_Init = 0,   // team name, init reply and parameter messages
  ML_Info = 1,   // a received message
  ML_Upda = 2,   // the per-cycle world update
  ML_Exec = 3,   // the per-cycle decision
  ML_Assi = 4,   // command effects and view changes
  ML_Watch = 5,  // the arrival second of the next message
};

// The start-up line of the match record that keeps the random generator's seed. Its
// fourth character is one that the message dispatcher takes for no server message.
constexpr const char* kReplaySeedLine = "(replay_seed %u)";

// Longest text a recorded message can have: what one datagram carries.
constexpr std::size_t kMaxRecordedText = 8191;

// Opens the match file, checks the team line and the init reply, replays the
// parameter messages, starts the decision side and replays the whole record on the
// replay thread. 1 after the whole file was replayed, 0 on a failure (with a console
// line).
int InitInstance_E();
// The uniform number of the recorded player: the number of the record's init reply
// (the second labelled line); -1 when the file cannot be read or holds none.
int MatchRecordNumber(const std::string& path);
// Nothing to release.
void destruction_E();

// The label of one record line and the text after the label's closing bracket: the
// label index, -1 when the first "[" is followed by none of the labels, -2 for a line
// without "[" (which is skipped).
int MatchLineLabel(const std::string& line, std::string& text);
// The label index of the next labelled line of the match file, its text in out; -1 at
// the end of the file or at a line with an unknown label. Lines without "[" and lines
// whose text is longer than a datagram (with a console line) are skipped.
int Readline(std::string& out);

// The replay thread: replays the record line by line until Readline gives -1.
void* OffProc(void* arg);
// The decision of one cycle.
void ExecuteAI();
// Replays one "Assi" line: a command effect (1), a view change (2) or the look
// decision's fixed view (0). A malformed line is reported and skipped.
void Assistant(const char* text);
// Replays one "Watch" line: the arrival second of the next message.
void SetWatch(const char* text);
// Writes one cycle of the world dump, when the dump is open and, with do_vesk_pass_only,
// only in cycles in which the player handles the ball.
void VeskAll();
// The ball handling ran this cycle (the decision's own record of it).
bool BallHandlingActive();

#endif
