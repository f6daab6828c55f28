#pragma once
// The words for what the engine reports: the text, caption and icon of the
// box a desktop shows, which the command line prints as "Caption: text".
#include <string>

#include "engine/report/problem.h"
#include "frontend/message_icon.h"

namespace frontend {

struct MessageText {
  std::string text;  // UTF-8; lines apart by '\n'
  std::string caption;
  MessageIcon icon = MessageIcon::Error;
};

MessageText ProblemText(const Problem& problem);

// The text shown when a scan-information file cannot be loaded.
inline constexpr const char* kScanInfoInvalidText = "Scan Information file is not valid or corrupted.";

// "Cannot open PATH: reason", with advice on gaining the rights when a disk
// refused them.
std::string OpenFailureText(const std::string& path, int error, bool blockDevice);

}  // namespace frontend
