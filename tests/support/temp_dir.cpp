/*
 * Makes a randomly named folder under the system temporary directory, set to owner-only access,
 * and removes it with everything in it when the object is destroyed.
 */
#include "tests/support/temp_dir.h"

#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>

// A name no other folder has: creating the folder fails when one exists, and
// another name is tried.
TempDir::TempDir() {
  std::random_device entropy;
  std::mt19937_64 generator((static_cast<std::uint64_t>(entropy()) << 32) ^ entropy());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[40];
    // The mask keeps 48 bits, which is exactly the twelve hex digits of the format, so the name
    // always fits in the buffer.
    std::snprintf(name, sizeof name, "retrova-test-%012llx",
                  static_cast<unsigned long long>(generator() & 0xFFFFFFFFFFFFull));
    std::error_code error;
    if (std::filesystem::create_directory(base / name, error)) {
      path_ = base / name;
      std::filesystem::permissions(path_, std::filesystem::perms::owner_all, error);
      return;
    }
  }
  throw std::runtime_error("no temporary folder could be made under " + base.string());
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
