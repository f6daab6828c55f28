// The file helpers of tools.h: plain standard C++, so tests built for any
// system share them.
#include <cstdlib>
#include <fstream>
#include <random>

#include "tests/support/tools.h"

void MakeSparseFile(const std::filesystem::path& file, std::uint64_t bytes) {
  { std::ofstream create(file, std::ios::binary); }
  std::filesystem::resize_file(file, bytes);
}

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& file) {
  // One read of the whole length: byte-wise stream iterators take seconds for
  // a few MiB under the sanitizers. /proc files report no length and are read
  // piecewise.
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes;
  char block[65536];
  while (in.read(block, sizeof block) || in.gcount() > 0) bytes.insert(bytes.end(), block, block + in.gcount());
  return bytes;
}

void WriteWholeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> SeededBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<std::uint8_t> bytes(count);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(generator());
  return bytes;
}

std::filesystem::path BuiltProgram(const std::string& name) {
  const char* dir = std::getenv("RETROVA_BIN_DIR");
  return std::filesystem::path(dir ? dir : ".") / name;
}
