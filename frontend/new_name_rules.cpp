#include "frontend/new_name_rules.h"

std::u16string NameWithOldExtension(const std::u16string& typed, const std::u16string& oldName) {
  const std::size_t dot = oldName.rfind(u'.');
  if (dot == std::u16string::npos || dot + 1 == oldName.size()) return typed;
  // The whole extension: cutting "jpeg" to "jpe" would change the file's type.
  return typed + oldName.substr(dot);
}

bool HasForbiddenNameCharacter(const std::u16string& typed) {
  return typed.find_first_of(kNewNameForbiddenCharacters) != std::u16string::npos;
}
