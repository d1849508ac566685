/*
 * Writes each event as one JSON line or its human line, and errors to standard error in both
 * modes. Each write is flushed, so a reader on a pipe gets it at once.
 */
#include "cli/CliOutput.h"

#include "cli/TerminalText.h"

#include <cstdio>

namespace lumadrop {

void CliOutput::event(const Json& event, const QString& humanLine) const {
    if (_json) {
        // Invalid UTF-8 is replaced here; the default handler would throw. Indent -1 keeps the
        // object on one line.
        const std::string text = event.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
        const QByteArray bytes = TerminalText::jsonEscaped(QByteArray(text.data(), qsizetype(text.size())));
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
        std::fflush(stdout);
    } else if (!humanLine.isEmpty()) {
        line(humanLine);
    }
}

void CliOutput::line(const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void CliOutput::error(const QString& text) {
    const QByteArray bytes = "lumadrop-cli: " + text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace lumadrop
