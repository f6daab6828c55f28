#pragma once
// What kind of document a ZIP archive is, told by its members: an OpenDocument
// or EPUB by its stored "mimetype" member, an Office Open XML document by its
// part folders, a Java or Android package by its manifest and classes.
#include <cstdint>
#include <string>

class CarvedContent;

class ZipKind {
 public:
  // Looks at one member: its name (nameLength bytes at nameOffset) and, for a
  // stored member, its storedLength bytes of data at dataOffset.
  void Note(CarvedContent& content, std::uint64_t nameOffset, std::uint64_t nameLength, std::uint64_t dataOffset,
            std::uint64_t storedLength);
  // The extension the members name; empty for a plain archive.
  std::string Extension() const;

 private:
  std::string mimeType_;
  bool word_ = false, sheet_ = false, slides_ = false, manifest_ = false, dex_ = false;
};
