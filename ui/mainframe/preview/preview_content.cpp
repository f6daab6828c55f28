/*
 * Sorts a prefix of an item's bytes into something to show, with no state kept between calls.
 * ContentOf tries DecodeText first and otherwise keeps at most kPreviewHexBytes for a hex dump.
 * IsPicture and DecodePicture are separate calls that read from an in-memory buffer through the
 * installed image readers. DecodeText tries, in order, a byte-order mark, UTF-16 guessed from zero
 * bytes, strict UTF-8 and Latin-1, and every guess must pass the same control-character share test
 * before it counts as text.
 */
#include "ui/mainframe/preview/preview_content.h"

#include <algorithm>
#include <QBuffer>
#include <QImageReader>
#include <QStringDecoder>

namespace {

// Share of characters that may be control characters (other than tab, line
// and page breaks) in something still called text.
constexpr double kControlShare = 0.02;

bool IsTextCharacter(QChar character) {
  if (character == QLatin1Char('\t') || character == QLatin1Char('\n') || character == QLatin1Char('\r') ||
      character == QLatin1Char('\f')) {
    return true;
  }
  return !character.isNull() && character.category() != QChar::Other_Control &&
         character != QChar::ReplacementCharacter;
}

// Text passes when at most 2% of its characters fail IsTextCharacter: 1000 characters allow 20
// strange ones, and 21 reject it. Empty text never counts as text.
bool MostlyText(const QString& text) {
  if (text.isEmpty()) return false;
  qsizetype strange = 0;
  for (QChar character : text) strange += IsTextCharacter(character) ? 0 : 1;
  return static_cast<double>(strange) <= kControlShare * static_cast<double>(text.size());
}

// Decodes bytes strictly; false when the bytes are not valid in encoding.
// A sequence cut at the very end is forgiven (the preview reads a prefix).
bool DecodeStrictly(QStringConverter::Encoding encoding, const QByteArray& bytes, QString& text) {
  QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
  // DecodeText strips a cut tail with WithoutCutUtf8Tail before calling this, so a character split
  // by the end of the read prefix is gone before decoding.
  text = decoder.decode(bytes);
  if (decoder.hasError()) return false;
  return true;
}

// UTF-16 without a mark: every other byte is zero in Latin text.
std::optional<QStringConverter::Encoding> Utf16ByZeros(const QByteArray& bytes) {
  if (bytes.size() < 4) return std::nullopt;
  qsizetype evenZeros = 0, oddZeros = 0;
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
    evenZeros += bytes[i] == 0 ? 1 : 0;
    oddZeros += bytes[i + 1] == 0 ? 1 : 0;
  }
  // Only whole pairs are counted; an odd last byte is not examined. Example: 41 00 42 00 43 00 44
  // 00 gives 4 pairs, 4 odd-position zeros (40 >= 28) and 0 even ones, so little-endian.
  const qsizetype pairs = bytes.size() / 2;
  if (oddZeros * 10 >= pairs * 7 && evenZeros * 10 <= pairs) return QStringConverter::Utf16LE;
  if (evenZeros * 10 >= pairs * 7 && oddZeros * 10 <= pairs) return QStringConverter::Utf16BE;
  return std::nullopt;
}

// bytes without a multi-byte UTF-8 sequence cut at the end.
QByteArray WithoutCutUtf8Tail(const QByteArray& bytes) {
  qsizetype start = bytes.size();
  // Walks back at most three bytes to the last byte that is not a continuation byte. Ending E2 82:
  // back 1 sees 82 and goes on, back 2 sees lead E2 wanting 3 bytes, 3 > 2, so two bytes are
  // dropped. Ending E2 82 AC: back 3 sees E2, 3 is not > 3, nothing is dropped. An ASCII last byte
  // ends the walk at once.
  for (int back = 1; back <= 3 && start > 0; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    if ((byte & 0xC0) == 0xC0) {          // a lead byte: how long should its sequence be?
      const int length = (byte & 0xE0) == 0xC0 ? 2 : (byte & 0xF0) == 0xE0 ? 3 : 4;
      if (length > back) start = bytes.size() - back;
    }
    break;
  }
  return bytes.left(start);
}

}  // namespace

bool IsPicture(const QByteArray& head) {
  // The head is copied so the buffer has its own array to open read-only; imageFormat judges by
  // content, so any format an installed plugin recognises counts.
  QByteArray copy = head;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  return !QImageReader::imageFormat(&buffer).isEmpty();
}

QImage DecodePicture(const QByteArray& bytes) {
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Applies the orientation stored in the image, such as an EXIF rotation, so the picture is shown
  // upright.
  reader.setAutoTransform(true);
  return reader.read();
}

bool DecodeText(const QByteArray& bytes, QString& text, QString& encoding) {
  if (bytes.isEmpty()) return false;
  // A byte-order mark wins outright: its encoding is used without the strict checks below, and
  // only the control-share test can still reject the text.
  if (std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes)) {
    QStringDecoder decoder(*marked);
    text = decoder.decode(bytes);
    encoding = QString::fromLatin1(QStringConverter::nameForEncoding(*marked));
    return MostlyText(text);
  }
  if (std::optional<QStringConverter::Encoding> wide = Utf16ByZeros(bytes)) {
    QStringDecoder decoder(*wide);
    // An odd last byte is dropped so the decoder sees only whole 16-bit units.
    text = decoder.decode(bytes.left(bytes.size() & ~qsizetype{1}));
    encoding = QString::fromLatin1(QStringConverter::nameForEncoding(*wide));
    return MostlyText(text);
  }
  // A zero byte that the UTF-16 guess did not explain marks the data as not text before the UTF-8
  // and Latin-1 guesses, which would otherwise accept it.
  if (bytes.contains('\0')) return false;
  if (DecodeStrictly(QStringConverter::Utf8, WithoutCutUtf8Tail(bytes), text)) {
    encoding = QStringLiteral("UTF-8");
    return MostlyText(text);
  }
  // Latin-1 maps every byte to a character, so this last guess always decodes; only MostlyText
  // decides.
  text = QString::fromLatin1(bytes);
  encoding = QStringLiteral("ISO-8859-1");
  return MostlyText(text);
}

QString HexDump(const QByteArray& bytes, int bytesPerLine) {
  QString dump;
  // A count below 1 is taken as 1 so the loop always advances.
  const qsizetype perLine = std::max(1, bytesPerLine);
  for (qsizetype line = 0; line < bytes.size(); line += perLine) {
    QString hex, characters;
    for (qsizetype i = line; i < line + perLine; ++i) {
      // An extra space splits the hex column after the eighth byte; with 8 or fewer bytes per line
      // it never appears.
      if (i == line + 8) hex += QLatin1Char(' ');
      if (i >= bytes.size()) {
        // Missing bytes on a short last line are padded with three spaces each, so its character
        // column lines up with the full lines above.
        hex += QStringLiteral("   ");
        continue;
      }
      const auto byte = static_cast<unsigned char>(bytes[i]);
      hex += QString::asprintf("%02x ", byte);
      characters += byte >= 0x20 && byte < 0x7F ? QChar(byte) : QLatin1Char('.');
    }
    dump += QString::asprintf("%08llx  ", static_cast<unsigned long long>(line)) + hex + QStringLiteral(" |") +
            characters + QStringLiteral("|\n");
  }
  return dump;
}

PREVIEWCONTENT ContentOf(const QByteArray& head) {
  PREVIEWCONTENT content;
  if (head.isEmpty()) return content;
  if (DecodeText(head, content.text, content.encoding)) {
    content.kind = PreviewKind::Text;
    return content;
  }
  content.kind = PreviewKind::Hex;
  // The text test looked at the whole head, but only its first kPreviewHexBytes are kept; bytes
  // stays so the pane can lay the dump out again at another width.
  content.bytes = head.left(static_cast<qsizetype>(kPreviewHexBytes));
  content.text = HexDump(content.bytes);
  // DecodeText may have set an encoding before rejecting the bytes as text.
  content.encoding.clear();
  return content;
}
