#pragma once
// The rename question every desktop front end asks when a recovered file's
// name is too long for the destination: its texts and what a typed name may be.
#include <string>

inline constexpr int kNewNameMaxLength = 40;
inline constexpr char kNewNamePrompt[] = "filename too long. Please provide new filename.";
inline constexpr char16_t kNewNameForbiddenCharacters[] = u"\"*/:<>?\\|";
inline constexpr char kNewNameForbiddenText[] =
    "A file extension cannot contain following special characters:\n\\/ : * ? \" < > |";

// typed with the extension of oldName (everything after its last "."), if any.
std::u16string NameWithOldExtension(const std::u16string& typed, const std::u16string& oldName);
// Whether typed holds a character no file name may hold.
bool HasForbiddenNameCharacter(const std::u16string& typed);
