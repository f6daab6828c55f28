#include <cstdio>
#include <io.h>

#include <initializer_list>

#include "platform/standard_streams.h"

namespace platform {

// A program started without a console or with a stream closed has no
// handle behind it; NUL opened for reading takes its place, so writes there
// still fail.
void ReserveStandardStreams() {
  for (FILE* stream : {stdin, stdout, stderr}) {
    const int descriptor = _fileno(stream);
    if (descriptor >= 0 && _get_osfhandle(descriptor) >= 0) continue;
    std::freopen("NUL", "r", stream);
  }
}

}  // namespace platform
