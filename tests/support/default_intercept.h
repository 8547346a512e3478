// The interception estimator set up with the default player type's parameters, and a
// fresh scene for the interception table, for tests that work their results out by hand.
#ifndef TESTS_SUPPORT_DEFAULT_INTERCEPT_H
#define TESTS_SUPPORT_DEFAULT_INTERCEPT_H

#include "skills/intercept_util.h"

namespace testsupport {

Intercept_util DefaultUtil();

// Ends every chase left over from an earlier test, puts the clock at cycle 100, the agent
// (number 9) at rest at the centre with no commands pending, a sure and free ball, and
// restores the controller network from data/CBweight. Gives false when that file cannot
// be read. The players are left as they are.
bool ResetInterceptionScene();

}  // namespace testsupport

#endif
