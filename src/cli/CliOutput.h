#pragma once

#include "core/Json.h"

#include <QString>

namespace lumadrop {

// Standard output of the command line: one JSON object per line with --json, else plain lines.
class CliOutput {
public:
    explicit CliOutput(bool json) : _json(json) {}

    bool json() const { return _json; }
    // Prints event as JSON (with --json) or the human line (without).
    void event(const Json& event, const QString& humanLine) const;
    static void line(const QString& text);
    static void error(const QString& text);

private:
    bool _json;
};

} // namespace lumadrop
