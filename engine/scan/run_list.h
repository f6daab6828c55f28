#pragma once
// Decoding NTFS data-run lists into RUN lists.
//
// A run list is a sequence of runs, each a header byte (low nibble L: bytes of
// the length, high nibble F: bytes of the offset) followed by L length bytes
// and F offset bytes, ended by a header of 0. The offset is signed and relative
// to the previous run's cluster; F = 0 marks a sparse run. The bytes come from
// the disk, so decoding stops at the end of the buffer it is given, at a field
// that would reach past it, and at a run too long for a RUN.
#include <cstddef>

#include "engine/volume/byte_reader.h"
#include "engine/volume/run.h"

// Appends the runs encoded at buffer[offset...] to the list at *head, never
// reading outside buffer. Returns 1.
int DecodeRunList(ByteSpan buffer, std::size_t offset, RUN** head);
