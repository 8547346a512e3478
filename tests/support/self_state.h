// Puts the agent's own model into a plain starting state for tests.
#ifndef TESTS_SUPPORT_SELF_STATE_H
#define TESTS_SUPPORT_SELF_STATE_H

namespace testsupport {

// The default player type, full stamina, effort 1, standing still at (0, 0) facing 0
// degrees with the neck straight, and no view change pending.
void ResetSelf();

}  // namespace testsupport

#endif
