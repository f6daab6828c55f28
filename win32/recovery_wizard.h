#pragma once
// The recovery wizard: a property sheet whose pages choose the recovery type
// and the source. Finishing opens the source as the session's.
#include <windows.h>

#include <optional>

#include "win32/wizard_state.h"

inline constexpr wchar_t kWizardTitle[] = L"Quorvel Retrova Wizard";

// The finished wizard's choices, or nothing when it was cancelled.
std::optional<WizardState> RunRecoveryWizard(HWND owner);
