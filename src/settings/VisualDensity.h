#pragma once

namespace lumadrop {

// How tightly controls are laid out: offsets from the standard size, in steps, for each axis.
struct VisualDensity {
    int horizontal = 0;
    int vertical = 0;

    static constexpr VisualDensity compact() { return {-2, -2}; }
    static constexpr VisualDensity comfortable() { return {-1, -1}; }
    static constexpr VisualDensity spacious() { return {2, 2}; }

    bool operator==(const VisualDensity&) const = default;
};

} // namespace lumadrop
