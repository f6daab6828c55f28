#pragma once
// What the preview pane shows of an item's first bytes: a picture when one
// of the installed image plugins can read them, text when they read as text
// in some encoding, otherwise a hex dump. Pure functions of the bytes, so the
// pane's worker can run them off the user-interface thread.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>

// How much of an item the preview reads, at most.
inline constexpr std::uint64_t kPreviewSniffBytes = 64 * 1024;       // to tell what it is; text shows this much
inline constexpr std::uint64_t kPreviewHexBytes = 4 * 1024;          // shown as bytes
inline constexpr std::uint64_t kPreviewPictureBytes = 64ULL << 20;   // a larger picture is not decoded

enum class PreviewKind {
  None,     // nothing to show (no item, a folder, an empty file)
  Picture,  // picture holds the decoded image
  Text,     // text holds the decoded text
  Hex,      // text holds the dump
};

struct PREVIEWCONTENT {
  PreviewKind kind = PreviewKind::None;
  QImage picture;
  QString text;
  QString encoding;  // Text: the encoding guessed
  QByteArray bytes;  // Hex: the bytes dumped, laid out again to the pane's width
};

// Whether head (an item's first bytes) starts a picture an installed image
// plugin reads.
bool IsPicture(const QByteArray& head);
// The whole picture in bytes; a null image when it cannot be decoded.
QImage DecodePicture(const QByteArray& bytes);
// bytes as text when they read as text: a byte-order mark, or UTF-8, or
// UTF-16 without a mark, or single-byte text (Latin-1) with few control
// characters. encoding receives the name of the guess. Nothing otherwise.
// A multi-byte character cut at the end of bytes is dropped.
bool DecodeText(const QByteArray& bytes, QString& text, QString& encoding);
// Offset, bytesPerLine bytes in hex (16, or fewer for a narrow pane) and the
// printable ones as characters, a line for each bytesPerLine bytes.
QString HexDump(const QByteArray& bytes, int bytesPerLine = 16);
// What to show of an item whose first bytes are head (at most
// kPreviewSniffBytes). A picture is decoded from picture bytes when the
// caller read them; otherwise Picture is not chosen.
PREVIEWCONTENT ContentOf(const QByteArray& head);
