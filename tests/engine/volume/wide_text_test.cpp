/*
 * Checks that UTF-16 to UTF-8 conversion round-trips text from several planes, including a
 * surrogate pair, and that lone surrogates, truncated sequences and encoded surrogates become
 * U+FFFD.
 */
#include "engine/volume/wide_text.h"

#include <gtest/gtest.h>

TEST(WideTextTest, RoundTripsEveryPlaneAndReplacesBrokenInput) {
  std::u16string names = u"plain Ελληνικά 日本語 \U0001F600";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(names)), names);
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', static_cast<char16_t>(0xD800), u'b'}), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{static_cast<char16_t>(0xDC00)}), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf8ToUtf16("\xC3"), u"\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD") << "encoded surrogates are not characters";
}
