#pragma once
// A small streaming JSON writer: enough for the command line's documents,
// with correct string escaping for names read off damaged disks.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class JsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(std::string_view key);
  void String(std::string_view utf8);
  void Number(std::uint64_t value);
  void SignedNumber(std::int64_t value);
  void Bool(bool value);
  void Null();
  const std::string& Text() const { return out_; }

 private:
  void BeforeValue();
  std::string out_;
  std::vector<bool> needsComma_;
  bool afterKey_ = false;
};

