#pragma once

namespace lumadrop {

// The asymmetric corners of the product's shapes.
struct SignatureRadius {
    double topLeft;
    double topRight;
    double bottomLeft;
    double bottomRight;

    static SignatureRadius of(double r, bool mirrored = false) {
        const SignatureRadius plain{0.8 * r, 1.18 * r, 1.08 * r, 0.92 * r};
        if (!mirrored)
            return plain;
        return {plain.topRight, plain.topLeft, plain.bottomRight, plain.bottomLeft};
    }
};

} // namespace lumadrop
