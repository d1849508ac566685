/*
 * Three separate reasons why a payload could not be made, without any message text.
 */
#pragma once

namespace lumadrop {

enum class WinPayloadError { prepareTextFailed, foldersEmpty, nothingToSend };

} // namespace lumadrop
