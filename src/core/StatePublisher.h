#pragma once

#include <utility>

namespace lumadrop {

// How every state holder publishes: the record is replaced whole and watchers hear
// changed(previous, next), unless nothing changed. Watchers get copies, because one of them may answer
// from inside the signal and publish again before the others have run.
class StatePublisher {
public:
    // previous is what watchers were last told; it differs from state when a holder swapped its record
    // silently first (to announce two steps as one).
    template <typename Holder, typename Record>
    static bool publish(Holder* holder, Record& state, Record previous, Record next) {
        state = std::move(next);
        if (previous == state)
            return false;
        const Record after = state;
        Q_EMIT holder->changed(previous, after);
        return true;
    }

    template <typename Holder, typename Record>
    static bool publish(Holder* holder, Record& state, Record next) {
        Record previous = state;
        return publish(holder, state, std::move(previous), std::move(next));
    }
};

} // namespace lumadrop
