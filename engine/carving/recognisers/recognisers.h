#pragma once
// The format recognisers. Each is given the bytes of a candidate file through
// a CarvedContent (offsets from the start of the sector the pattern matched)
// and says whether the content really is a file of its format and, when it
// is, how long the file is, measured from the format's own structure. Every
// walk checks the run flag, advances, and ends at the end of the source.
#include <cstdint>
#include <string>

class CarvedContent;

struct RecogniserResult {
  bool accepted = false;
  std::uint64_t size = 0;  // measured length in bytes; 0 = not measured (the record's sizes apply)
  std::uint64_t skip = 0;  // bytes from the start the search may step over; 0 = none
  std::string extension;   // the extension the content names (compound documents, archives); empty = the record's
};

inline RecogniserResult Rejected() { return {}; }
inline RecogniserResult Accepted(std::uint64_t size) { return {true, size, 0, {}}; }
// Accepted, and the search goes on after the file: nothing of another file starts inside it.
inline RecogniserResult AcceptedWhole(std::uint64_t size) { return {true, size, size, {}}; }
inline RecogniserResult Named(RecogniserResult result, std::string extension) {
  result.extension = std::move(extension);
  return result;
}

using Recogniser = RecogniserResult (*)(CarvedContent& content);

// The type number whose recogniser needs the carving loop's first-bytes test.
inline constexpr std::uint32_t TYPE_MP3 = 62;

RecogniserResult RecogniseAvi(CarvedContent& content);
RecogniserResult RecogniseWebp(CarvedContent& content);
RecogniserResult RecogniseAiff(CarvedContent& content);
RecogniserResult RecogniseCr2(CarvedContent& content);
RecogniserResult RecogniseNef(CarvedContent& content);
RecogniserResult RecogniseMpegProgram(CarvedContent& content);
RecogniserResult RecogniseMidi(CarvedContent& content);
RecogniserResult RecogniseMp3(CarvedContent& content);
RecogniserResult RecogniseIsoMedia(CarvedContent& content);
RecogniserResult RecogniseWave(CarvedContent& content);
RecogniserResult RecogniseBmp(CarvedContent& content);
RecogniserResult RecogniseGif(CarvedContent& content);
RecogniserResult RecogniseJpeg(CarvedContent& content);
RecogniserResult RecognisePng(CarvedContent& content);
RecogniserResult RecogniseTiff(CarvedContent& content);
RecogniserResult RecogniseMrw(CarvedContent& content);
RecogniserResult RecogniseTiffLittleEndian(CarvedContent& content);
RecogniserResult RecogniseOleCompound(CarvedContent& content);
RecogniserResult RecogniseGzip(CarvedContent& content);
RecogniserResult RecogniseBzip2(CarvedContent& content);
RecogniserResult RecogniseXz(CarvedContent& content);
RecogniserResult RecogniseSevenZip(CarvedContent& content);
RecogniserResult RecogniseSqlite(CarvedContent& content);
RecogniserResult RecogniseCab(CarvedContent& content);
RecogniserResult RecogniseTar(CarvedContent& content);
RecogniserResult RecognisePdf(CarvedContent& content);
RecogniserResult RecogniseZip(CarvedContent& content);
RecogniserResult RecogniseFlac(CarvedContent& content);
RecogniserResult RecogniseOgg(CarvedContent& content);
RecogniserResult RecogniseMatroska(CarvedContent& content);
RecogniserResult RecogniseFlv(CarvedContent& content);
RecogniserResult RecognisePsd(CarvedContent& content);
RecogniserResult RecogniseIco(CarvedContent& content);
RecogniserResult RecogniseElf(CarvedContent& content);
RecogniserResult RecognisePe(CarvedContent& content);
RecogniserResult RecogniseAsf(CarvedContent& content);
RecogniserResult RecogniseRtf(CarvedContent& content);
RecogniserResult RecogniseXml(CarvedContent& content);
RecogniserResult RecognisePostScript(CarvedContent& content);
RecogniserResult RecogniseEpsPreview(CarvedContent& content);
RecogniserResult RecogniseRar(CarvedContent& content);
RecogniserResult RecogniseAdts(CarvedContent& content);
RecogniserResult RecogniseTransportStream(CarvedContent& content);
RecogniserResult RecogniseFujiRaw(CarvedContent& content);
RecogniserResult RecogniseTiffRaw(CarvedContent& content);
