#pragma once

#include <functional>

// Runs AWait, a blocking call that answers 0 or an errno value (taking an OS
// lock that has no time limit of its own), on a short-lived thread, and waits
// for it at most ATimeoutMs. Answers the call's result, or ETIMEDOUT. When the
// caller has given up, AAbandoned runs on that thread once the call returns,
// with its result, to let go what it got (the caller no longer will).
int WaitBounded(std::function<int()> AWait, std::function<void(int)> AAbandoned, int ATimeoutMs);
