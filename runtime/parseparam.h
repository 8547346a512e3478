// Parsers of the server's parameter messages: server_param, player_param, player_type
// and change_player_type. Each takes the message text after its keyword.
#ifndef RUNTIME_PARSEPARAM_H
#define RUNTIME_PARSEPARAM_H

class ParseParamV7 {
 public:
  virtual ~ParseParamV7() = default;

  // Fills ServerParam from the message, then converts half_time to cycles, derives the
  // speed limit and the kickable area, and scales the step lengths by slow_down_factor.
  // A later message is read against the values as received before, so nothing is
  // converted or scaled twice.
  virtual void Parse_ServerParams(const char* text);
  // The player_param message carries nothing the player uses.
  virtual void Parse_PlayerParams(const char* text);
  // Fills one record of wm::playertypes, growing the table up to the id when needed.
  virtual void Parse_PlayerTypes(const char* text);
  // Gives a teammate a player type; a message without a type (an opponent) is ignored.
  virtual void Parse_PlayerTypeChange(const char* text);
};

class ParseParamV8 : public ParseParamV7 {
 public:
  void Parse_ServerParams(const char* text) override;
  void Parse_PlayerParams(const char* text) override;
  void Parse_PlayerTypes(const char* text) override;
  void Parse_PlayerTypeChange(const char* text) override;
};

#endif
