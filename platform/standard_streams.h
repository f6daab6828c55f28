#pragma once
// The standard streams of a program started with one of them closed
// ("2>&-"): the first file the program opened would take the free descriptor,
// and text meant for the terminal would be written into it, a recovered file
// or an image among them.
namespace platform {

// Holds each closed descriptor of 0, 1 and 2 with /dev/null opened
// read-only, so no file the program opens takes its place and writes to a
// closed stdout or stderr still fail (EBADF) as they would have.
void ReserveStandardStreams();

}  // namespace platform
