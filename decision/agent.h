// Holder of the decision singletons.
#ifndef DECISION_AGENT_H
#define DECISION_AGENT_H

class Agent {
 public:
  Agent() = delete;

  static int MyNumber;  // the own uniform number, as the server assigned it
};

#endif
