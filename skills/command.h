// The commands sent to the server. Every send formats its text into the outgoing
// buffer and hands it to the link at once.
#ifndef SKILLS_COMMAND_H
#define SKILLS_COMMAND_H

class Actions {
 public:
  // The protocol version announced in the init command.
  static constexpr float ProtocolVersion = 9.2f;

  // Sends "(reconnect %s %d)" when the reconnect option names a uniform number (above
  // 0), otherwise "(init %s (version %.2f))", with " (goalie)" before the closing
  // parenthesis for a goalkeeper.
  static void send_init_message();
  // Sends "(clang (ver %d %d))" with the coach-language versions 7 and 8.
  static void init_clang();
};

#endif
