#pragma once

namespace lumadrop {

// Failure injection for crash tests: when the environment variable LUMADROP_PAUSE_AT names this
// point ("name" or "name:count" for its count-th passage), the process stops itself (SIGSTOP)
// there, so that a test can kill it at exactly that moment. Does nothing otherwise.
class PausePoint {
public:
    static void reach(const char* name);
};

} // namespace lumadrop
