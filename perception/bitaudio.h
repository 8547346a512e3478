// The team's say messages: a bit string of items (ball, pass, ball control, players)
// written 6 bits a character in a printable set of the team's own, and its reader,
// which offers what a teammate said to the world model as heard reports.
//
// Message layout: a 2-bit range type (the code widths of player coordinates), then items,
// each opened by a 4-bit code:
//   1-11  a player of the side the message lists: A (2), x (Wx - A), y (Wy - A)
//   12    the ball: A (2), x (5 - A), y (5 - A), delay (2), direction (6), speed (5),
//         controller (5)
//   13    a pass just kicked: x (5), y (5), direction (6), speed (5)
//   14    the speaker controls the ball: x (5), y (5)
//   15    a player of the other side: its number (4), then as a player item
//   0     end
// Bits are stored least significant first. A coordinate is quantised against the pitch
// (x in 7 bits, y in 6), of which only the low W bits, without the A lowest, are sent;
// the reader completes the high bits from a position it already knows.
// Which side a message lists follows the parity of the speaker's number and the cycle
// it is said in: teammates when they agree, opponents otherwise.
#ifndef PERCEPTION_BITAUDIO_H
#define PERCEPTION_BITAUDIO_H

#include "runtime/geometry.h"
#include "runtime/utils.h"

// The character sets and the quantisation of the say codec and of the coach's free-form
// announcements.
class AudioDatamap {
 public:
  AudioDatamap() = delete;

  // The say set: 72 characters the server carries in a say message, in the team's
  // order; value v (0-71) is written as kSayChars[v]. A ')' is not among them, so a
  // message never holds a closing parenthesis.
  static constexpr int kSayCharCount = 72;
  static const char kSayChars[kSayCharCount + 1];
  // The 11 pairs of characters that the scramble exchanges: disjoint, inside the say
  // set.
  static constexpr int kSwapPairCount = 11;
  static const char kSwapPairs[kSwapPairCount][2];
  // The coach's alphabet: 73 characters in the order shared with the team's coach.
  static constexpr int kCoachCharCount = 73;
  static const char kCoachChars[kCoachCharCount + 1];

  // The value of a say character: its index in the say set, 72 for any other character.
  static int SayCharValue(char c);
  // The index of a character in the coach's alphabet, -1 for any other character.
  static int CoachCharIndex(char c);
  // The coach's character of index i (0-72); '\0' outside.
  static char GetAnnonceChar(int i);
  // The partner of a character under the scramble's pairs (the character itself when it
  // belongs to no pair).
  static char SwapPartner(char c);

  // Full coordinate codes: round((x / pitch_length + 0.5) * 127) in 0-127 and
  // round((y / pitch_width + 0.5) * 63) in 0-63, rounding half away from zero.
  static int x_code(float x);
  static int y_code(float y);
  // The coordinate of a full code.
  static float code_x(int code);
  static float code_y(int code);
  // How far a coordinate pair read from full codes can lie from the true place: half the
  // diagonal of a code cell (pitch_length / 127 by pitch_width / 63).
  static float CellHalfDiagonal();
  // Decodes the sent part c (low W bits of the full code without its A lowest) against
  // the reference coordinate ref, whose full code supplies the high bits; a difference
  // of more than half the sent range means the true code wrapped past the reference's
  // block. The completed code is kept inside the code range.
  static float c2f_x(int c, int A, int W, float ref);
  static float c2f_y(int c, int A, int W, float ref);
  // The accuracy A of a position uncertainty r: how many halvings bring round(r) + 1 to
  // 2 or below (r < 1.5 gives 0, < 3.5 gives 1, < 7.5 gives 2, < 15.5 gives 3).
  static int delta_2_accuracy(float r);
  // The largest reference distance (in codes) a W-bit field decodes right: 2^(W-1) - 1.
  static int Max_ref_delta(int W) { return (1 << (W - 1)) - 1; }
  // The noise of a heard player position sent with accuracy A: 1.5, 4, 6, 6 for 0-3.
  static float Quantize_delta(int A);
  // The number of bits of a value (0 for 0).
  static int bit_len(unsigned value);

  // Coach values: two characters of the alphabet (outside the alphabet counts 0, the
  // end of the text 72), n = i0 + 73 * i1, value = n / (5329 / (2R)) - R.
  static float GetAnnonceFloat(const char*& cursor, float R);
  // Four characters: a position (R 63 for x, 45 for y) or a velocity (R 4).
  static TVector<float> GetAnnoncePos(const char*& cursor);
  static TVector<float> GetAnnonceSpeed(const char*& cursor);
  // One character's index (outside the alphabet 0, the end of the text 72).
  static int GetAnnonceIndex(const char*& cursor);
  static constexpr float kAnnounceRangeX = 63.0f;
  static constexpr float kAnnounceRangeY = 45.0f;
  static constexpr float kAnnounceRangeVel = 4.0f;
  // The two-character pair index n (0-5328) of a value, and back.
  static int DualByteMap(float value, float R);
  static float DualByteDemap(int n, float R);
};

enum SayRangeType : unsigned char {
  SRT_Narrow = 0,     // x 5, y 5
  SRT_Wide = 1,       // x 6, y 5
  SRT_FixWide = 2,    // x 6, y 5, every player near its general point
  SRT_FixBroad = 3    // x 6, y 6, every player near its general point
};

enum SayItemCode {
  SIC_End = 0,  // 1-11: a player of the listed side
  SIC_Ball = 12,
  SIC_Pass = 13,
  SIC_Control = 14,
  SIC_Extend = 15
};

// A bit string, least significant bit first.
class CParseBit {
 public:
  static constexpr int kBytes = 512;
  static constexpr int kMaxBits = kBytes * 8;
  // The longest text a bit string can hold, in characters.
  static constexpr int kMaxChars = kMaxBits / 6;

  // The capacity of a say message: say_msg_size characters of 6 bits, at most what the
  // buffer holds.
  static int GetMaxSayBits();

  void Clear() {
    bits = 0;
    readpos = 0;
  }
  // Appends the n low bits of data (n 0-32) when the string then stays within the
  // capacity (with reserve bits left over).
  bool Add(unsigned data, int n) { return Add(data, n, 0); }
  bool Add(unsigned data, int n, int reserve);
  // Appends all bits of another string.
  bool Add(const CParseBit& other, int reserve = 0);
  // Reads n bits from readpos (false, nothing read, when fewer remain).
  bool Get(int& out, int n);
  int Remaining() const { return bits - readpos; }
  // Raw bytes: nbits bits of bytes, up to the buffer's size.
  void Load(const unsigned char* bytes, int nbits);

  // The text form: one character of the say set per 6 bits (a shorter last group padded
  // with zeros). text holds capacity characters with the terminator; returns the length.
  int TransferToChar(char* text, int capacity) const;
  // Appends 6 bits per character of text, up to a double quote or the end, while they
  // fit in the buffer; returns the characters taken.
  int LoadFromChar(const char* text);
  // The team's scramble, its own inverse: the first two characters swapped, then every
  // character of a pair exchanged for its partner.
  static void En_Decode(char* text);

  int bits = 0;
  int readpos = 0;
  unsigned char buf[kBytes] = {};
};

// The codec state: the message being written, and the reader of heard messages.
class CBitAuditory {
 public:
  // The longest heard text taken, in characters; a longer one is cut there and counted.
  static constexpr int kMaxHeardChars = CParseBit::kMaxChars;

  CBitAuditory();
  virtual ~CBitAuditory() = default;

  // A general point of a player (1-11 teammates, 12-22 opponents) for the ball's position,
  // from the formations; false when there is none. The world model's start-up plugs
  // the formations in; while null, no general point is offered.
  using GeneralPointFn = bool (*)(int player, const TVector<float>& ball, TVector<float>& out);
  static GeneralPointFn general_point;
  static bool GeneralPoint(int player, TVector<float>& out);

  // ---- writing ---------------------------------------------------------------------
  // Clears SayBits and writes the range type.
  void InitSay(int type);
  bool SayBall(CParseBit& bits);
  bool SayPass(CParseBit& bits);
  bool SayCtrl(CParseBit& bits);
  // Player n (1-22) with the encoding widths.
  bool SayPlayer(CParseBit& bits, int n);
  // The same writers appending to SayBits (SayError 2 when full).
  bool SayBall() { return Append(&CBitAuditory::SayBall); }
  bool SayPass() { return Append(&CBitAuditory::SayPass); }
  bool SayCtrl() { return Append(&CBitAuditory::SayCtrl); }
  static bool IsFixableRange(int type) { return type == SRT_FixWide || type == SRT_FixBroad; }
  // The coordinate fields of a position with accuracy A and widths wx, wy.
  static bool AddPosMsg(CParseBit& bits, const TVector<float>& pos, int A, int wx, int wy);
  // The direction (6) and speed (5) fields of a velocity.
  static bool AddVelMsg(CParseBit& bits, const TVector<float>& vel);
  static int VelDirCode(const TVector<float>& vel);
  static int VelSpeedCode(const TVector<float>& vel);

  // ---- reading ---------------------------------------------------------------------
  // A teammate's message: text from after its opening quote, the speaker's uniform
  // number and the hear cycle T.
  void ProcessMsg(const char* text, int speaker, int T);
  // Marks player n (1-22) as the ball's controller and every other teammate and
  // opponent not, as heard at HearTime; the players' records take the mark when the
  // heard ball report of that cycle is taken.
  void HearBallController(int n);

  // The speaker heard at cycle t (-1 none) and whether the coach announced at cycle t.
  int SpeakerAt(int t) const { return SpeakerRing.ValueOr(t, -1); }
  bool CoachHeardAt(int t) const { return CoachRing.IsKnown(t); }
  void RecordCoach(int t) { CoachRing.Store(t, true); }

  void TimeShift();

  int EncWidthX = 5, EncWidthY = 5;
  int DecWidthX = 5, DecWidthY = 5;
  unsigned char RangeType = SRT_Narrow;
  bool MsgMine = false;
  bool SayMine = false;
  CParseBit SayBits;
  int SayError = 0;
  int HearTime = -1000;
  TimedDataArray<int, 3> SpeakerRing;
  TimedDataArray<bool, 3> CoachRing;

  // Counts of this game: items taken and dropped by kind, and cut texts.
  struct Counts {
    int player = 0, player_aborted = 0, player_fixed = 0;
    int ball = 0, ball_aborted = 0;
    int pass = 0, pass_aborted = 0;
    int ctrl = 0, ctrl_aborted = 0;
    int messages = 0, cut = 0;
  };
  Counts total;
  Counts last;  // of the last message

 private:
  bool Append(bool (CBitAuditory::*writer)(CParseBit&));
  // The position of the reader's player item n (1-22) with accuracy A; false: dropped.
  void ReadPlayer(int n, CParseBit& in);
  void ReadBall(CParseBit& in);
  void ReadPass(CParseBit& in);
  void ReadCtrl(CParseBit& in, int speaker);
  void LogCounts(const char* items);
};

#endif
