// How a failed creation is told to the user, from the errno value both
// systems' implementations report.
#include <cerrno>

#include "platform/destination.h"

namespace platform {

CreationError ClassifyCreationError(int error) {
  switch (error) {
    case 0: return CreationError::None;
    case ENOENT:
    case ENOTDIR: return CreationError::PathNotFound;
    case ENAMETOOLONG: return CreationError::NameTooLong;
    case EEXIST: return CreationError::Exists;
    default: return CreationError::Other;
  }
}

}  // namespace platform
