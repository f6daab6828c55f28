#pragma once
// The icon a message box shows beside its text.

namespace frontend {

enum class MessageIcon { Error, Information, Question, Warning };

}  // namespace frontend
