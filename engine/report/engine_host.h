#pragma once
// The engine's one way to reach whoever drives it: the desktop application,
// the command line, or a test. Every call comes from the thread running the
// engine and returns only once the host has dealt with it. Events and
// problems are values; how they are shown is the host's matter. A host
// overrides what it shows; the rest is ignored, and the rename question is
// declined.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/report/problem.h"

struct RESCUEPROGRESS;

class EngineHost {
 public:
  virtual ~EngineHost() = default;
  // How far the running operation has come, in its own units.
  virtual void Progress(std::uint64_t /*done*/, std::uint64_t /*total*/) {}
  // The operation entered its phase-th of phases (from 1).
  virtual void Phase(std::uint32_t /*phase*/, std::uint32_t /*phases*/) {}
  // An imaging's state, valid for the length of the call.
  virtual void ImagingStatus(const RESCUEPROGRESS& /*status*/) {}
  // Something the person should be told.
  virtual void Report(const Problem& /*problem*/) {}
  // Asks for a shorter name when oldName cannot be created at the destination;
  // nothing means the user declined.
  virtual std::optional<std::u16string> AskNewName(const std::u16string& /*oldName*/) { return std::nullopt; }
};

// A host that ignores every event and problem and declines every question.
class SilentHost final : public EngineHost {};
