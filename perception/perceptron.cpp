#include "perception/perceptron.h"

char Perceptron::MyTeamName[30] = "";
int Perceptron::MyTeamNameLen = 0;
