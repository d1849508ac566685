#pragma once

namespace lumadrop {

class PreferencesStore;

// The first-launch bookkeeping of the sound-effects flag. Nothing plays by it: transfer sounds follow
// their own switch.
class SoundService {
public:
    explicit SoundService(PreferencesStore& store) : _store(store) {}

    // Once per instance: turns the flag on at the first launch, else reads it.
    void init();
    bool enabled() const { return _enabled; }

private:
    PreferencesStore& _store;
    bool _initialised = false;
    bool _enabled = false;
};

} // namespace lumadrop
