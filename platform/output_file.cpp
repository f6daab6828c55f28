/*
 * Writes a new file mostly in order through a 1 MiB staging buffer, using O_DIRECT where the file
 * system allows it. Write gathers bytes, Skip turns whole zero blocks into holes, and Complete,
 * which SetTimes and Close also call, writes out the rest and sets the final length. Create resets
 * the position and must come first; Write, Skip and Complete then share staged_, stagedAt_ and
 * fileEnd_.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/destination.h"

namespace platform {
namespace {

// Alignment of direct writes: the logical block size of every common disk.
constexpr std::size_t kBlock = 4096;
constexpr std::size_t kStagingBytes = std::size_t{1} << 20;  // a multiple of kBlock

// Source of the zeros Skip gathers for partial blocks.
constexpr std::uint8_t kZeros[kBlock] = {};

}  // namespace

void OutputFile::FreeBuffer::operator()(std::uint8_t* buffer) const { std::free(buffer); }

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

int OutputFile::Create(const std::string& path) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  staged_ = 0;
  stagedAt_ = 0;
  fileEnd_ = 0;
  if (!staging_) {
    // O_DIRECT needs a block-aligned buffer; it is allocated once and kept across later Create
    // calls.
    staging_.reset(static_cast<std::uint8_t*>(std::aligned_alloc(kBlock, kStagingBytes)));
    if (!staging_) return ENOMEM;
  }
  fd_ = ::open(path.c_str(), kFlags | O_DIRECT, 0666);
  direct_ = fd_ >= 0;
  // A file system without direct writes refuses the flag, not the file.
  if (fd_ < 0 && errno == EINVAL) fd_ = ::open(path.c_str(), kFlags, 0666);
  return fd_ >= 0 ? 0 : errno;
}

int OutputFile::WriteAt(const std::uint8_t* bytes, std::size_t count, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t wrote = ::pwrite(fd_, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (wrote < 0 && errno == EINTR) continue;
    // Drops O_DIRECT for the rest of the file and retries the same write.
    if (wrote < 0 && errno == EINVAL && direct_) {
      // The file system wants other alignments than ours: write normally.
      direct_ = false;
      if (::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_DIRECT) != 0) return errno;
      continue;
    }
    if (wrote < 0) return errno;
    if (wrote == 0) return ENOSPC;  // a device that takes nothing more is full
    done += static_cast<std::size_t>(wrote);
  }
  // fileEnd_ is the furthest byte on disk, padding included, for Complete to compare against.
  fileEnd_ = std::max(fileEnd_, offset + count);
  return 0;
}

int OutputFile::Flush(bool final) {
  if (staged_ == 0) return 0;
  std::size_t count = staged_;
  // Example: 5000 staged bytes are written as 8192, yet stagedAt_ moves on by only 5000.
  if (final && direct_ && count % kBlock != 0) {
    // A direct write covers whole blocks; Complete cuts the padding off again.
    std::size_t padded = (count + kBlock - 1) / kBlock * kBlock;
    std::memset(staging_.get() + count, 0, padded - count);
    count = padded;
  }
  if (int error = WriteAt(staging_.get(), count, stagedAt_); error != 0) return error;
  stagedAt_ += staged_;
  staged_ = 0;
  return 0;
}

int OutputFile::Write(const void* data, std::size_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (count > 0) {
    std::size_t take = std::min(count, kStagingBytes - staged_);
    std::memcpy(staging_.get() + staged_, bytes, take);
    staged_ += take;
    bytes += take;
    count -= take;
    // A full buffer is always a whole number of blocks, so this write needs no padding.
    if (staged_ == kStagingBytes) {
      if (int error = Flush(false); error != 0) return error;
    }
  }
  return 0;
}

int OutputFile::Skip(std::uint64_t count) {
  // Overflow check, so that stagedAt_ plus a hole stays a valid off_t.
  if (count > static_cast<std::uint64_t>(INT64_MAX) - Position()) return EFBIG;
  while (count > 0) {
    std::size_t intoBlock = staged_ % kBlock;
    // Example: 1000 staged, skip 10000: 3096 zeros fill the block, 4096 become a hole, and the
    // last 2808 are gathered as zeros.
    if (intoBlock != 0 || count < kBlock) {
      // Zeros up to the next block boundary are gathered like data.
      std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, kBlock - intoBlock));
      if (int error = Write(kZeros, take); error != 0) return error;
      count -= take;
      continue;
    }
    // The buffer must be empty before stagedAt_ jumps, or staged bytes would land after the hole.
    if (int error = Flush(false); error != 0) return error;
    std::uint64_t hole = count - count % kBlock;
    stagedAt_ += hole;
    count -= hole;
  }
  return 0;
}

int OutputFile::Complete() {
  if (int error = Flush(true); error != 0) return error;
  // ftruncate both extends over a trailing hole and cuts final padding back to the logical end.
  if (fileEnd_ == stagedAt_) return 0;
  if (::ftruncate(fd_, static_cast<off_t>(stagedAt_)) != 0) return errno;
  fileEnd_ = stagedAt_;
  return 0;
}

int OutputFile::SetTimes(std::optional<std::int64_t> access, std::optional<std::int64_t> modification) {
  // Writing later would change the modification time again.
  if (int error = Complete(); error != 0) return error;
  struct timespec times[2] = {};
  // UTIME_OMIT leaves a time that was not given untouched.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  if (access) times[0] = {static_cast<time_t>(*access), 0};
  if (modification) times[1] = {static_cast<time_t>(*modification), 0};
  return ::futimens(fd_, times) == 0 ? 0 : errno;
}

int OutputFile::Close() {
  if (fd_ < 0) return 0;
  int error = Complete();
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  return error;
}

}  // namespace platform
