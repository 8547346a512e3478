#include "decision/agent.h"

int Agent::MyNumber = 0;
