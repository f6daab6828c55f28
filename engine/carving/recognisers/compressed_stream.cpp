/*
 * Measures a deflate, gzip, bzip2 or xz stream by running the library decoder over the content and
 * counting the input bytes it consumes up to the end marker. Each public function opens its
 * decoder, hands Feed a lambda that decodes one window into a throwaway buffer, and ends the
 * decoder whatever the outcome. Feed walks the content window by window from the offset and yields
 * a length only when the decoder reports the end.
 */
#include "engine/carving/recognisers/compressed_stream.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>

#include <array>

#include "engine/carving/recognisers/carved_content.h"

namespace {

// This is 64 KiB of scratch output, overwritten on every pass because only the consumed input is
// counted.
constexpr std::size_t kOutputBytes = 1 << 16;

// Feeds the content from offset, window by window, to step(input, length,
// consumed), which decodes and says whether the stream went on, ended or failed.
enum class Step { More, Ended, Failed };

template <typename Decode>
std::optional<std::uint64_t> Feed(CarvedContent& content, std::uint64_t offset, Decode decode) {
  std::uint64_t at = offset;
  while (content.Running()) {
    ByteSpan window = content.Window(at);
    // An empty window means the source ran out before the stream ended.
    if (window.empty()) return std::nullopt;
    std::size_t consumed = 0;
    Step step = decode(window.data(), window.size(), consumed);
    at += consumed;
    if (step == Step::Ended) return at - offset;
    // A window of which nothing was consumed, with no end reported, counts as failure, so a
    // stalled decoder cannot loop over the same window forever.
    if (step == Step::Failed || consumed == 0) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> DeflateStreamLength(CarvedContent& content, std::uint64_t offset,
                                                 DeflateWrapping wrapping) {
  z_stream stream{};
  // 16 + MAX_WBITS makes zlib expect and check a gzip header and trailer; the negative value
  // selects raw deflate with no wrapper.
  if (inflateInit2(&stream, wrapping == DeflateWrapping::Gzip ? 16 + MAX_WBITS : -MAX_WBITS) != Z_OK) return std::nullopt;
  std::array<std::uint8_t, kOutputBytes> output;
  auto result = Feed(content, offset, [&](const std::uint8_t* input, std::size_t length, std::size_t& consumed) {
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = static_cast<uInt>(length);
    int code = Z_OK;
    while (code == Z_OK && stream.avail_in != 0) {
      stream.next_out = output.data();
      stream.avail_out = output.size();
      code = inflate(&stream, Z_NO_FLUSH);
      // Z_BUF_ERROR with output room left only says the input ran dry, so the window is done
      // rather than failed.
      if (code == Z_BUF_ERROR && stream.avail_out != 0) code = Z_OK;  // wants more input
    }
    // Unconsumed input is offered again in the next window, since Feed advances only by consumed.
    consumed = length - stream.avail_in;
    if (code == Z_STREAM_END) return Step::Ended;
    return code == Z_OK || code == Z_BUF_ERROR ? Step::More : Step::Failed;
  });
  inflateEnd(&stream);
  return result;
}

std::optional<std::uint64_t> Bzip2StreamLength(CarvedContent& content, std::uint64_t offset) {
  bz_stream stream{};
  if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) return std::nullopt;
  std::array<char, kOutputBytes> output;
  auto result = Feed(content, offset, [&](const std::uint8_t* input, std::size_t length, std::size_t& consumed) {
    stream.next_in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(input));
    stream.avail_in = static_cast<unsigned>(length);
    int code = BZ_OK;
    while (code == BZ_OK && stream.avail_in != 0) {
      stream.next_out = output.data();
      stream.avail_out = output.size();
      code = BZ2_bzDecompress(&stream);
    }
    consumed = length - stream.avail_in;
    if (code == BZ_STREAM_END) return Step::Ended;
    return code == BZ_OK ? Step::More : Step::Failed;
  });
  BZ2_bzDecompressEnd(&stream);
  return result;
}

std::optional<std::uint64_t> XzStreamLength(CarvedContent& content, std::uint64_t offset) {
  lzma_stream stream = LZMA_STREAM_INIT;
  // There is no memory limit, and flags 0 stop after one xz stream rather than reading
  // concatenated ones.
  if (lzma_stream_decoder(&stream, UINT64_MAX, 0) != LZMA_OK) return std::nullopt;
  std::array<std::uint8_t, kOutputBytes> output;
  auto result = Feed(content, offset, [&](const std::uint8_t* input, std::size_t length, std::size_t& consumed) {
    stream.next_in = input;
    stream.avail_in = length;
    lzma_ret code = LZMA_OK;
    while (code == LZMA_OK && stream.avail_in != 0) {
      stream.next_out = output.data();
      stream.avail_out = output.size();
      code = lzma_code(&stream, LZMA_RUN);
    }
    consumed = length - stream.avail_in;
    if (code == LZMA_STREAM_END) return Step::Ended;
    return code == LZMA_OK ? Step::More : Step::Failed;
  });
  lzma_end(&stream);
  return result;
}
