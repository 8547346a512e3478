#include "perception/perceptron.h"

char Perceptron::MyTeamName[30] = "";
int Perceptron::MyTeamNameLen = 0;
char Perceptron::TheirTeamName[30] = "";
int Perceptron::TheirTeamNameLen = 0;
Sensory Perceptron::sensory;
