#pragma once
// The format recognisers. Each takes the first sector S of a candidate file
// and the carving loop's working copy R of the matched record; it returns
// non-zero when the content really is a file of the type and then writes the
// measured length into R.foundSize (0 = not measured), optionally a skip
// (R.skipLength with R.skipFlag = 1) and, for compound documents, R.extension.
// A rejecting recogniser leaves R's sizes alone. Every read goes through
// CarvedContent (what cannot be read reads as zeros); every walk checks the
// run flag, advances, and ends at the end of the volume.
#include <cstdint>

#include "engine/volume/file_signature.h"

using Recogniser = int (*)(std::uint64_t firstSector, FILESIGNATURE& record);

// The type number whose recogniser needs the carving loop's first-bytes test.
inline constexpr std::uint32_t TYPE_MP3 = 62;

// The recogniser registered for typeNumber, or null when the type has none.
Recogniser FindRecogniser(std::uint32_t typeNumber);

int RecogniseLengthAt4(std::uint64_t firstSector, FILESIGNATURE& record);
int RecogniseCr2(std::uint64_t firstSector, FILESIGNATURE& record);
int RecogniseNef(std::uint64_t firstSector, FILESIGNATURE& record);
int RecogniseMpegProgram(std::uint64_t firstSector, FILESIGNATURE& record);
int RecogniseMidi(std::uint64_t firstSector, FILESIGNATURE& record);
int RecogniseMp3(std::uint64_t firstSector, FILESIGNATURE& record);
int RecogniseAtoms(std::uint64_t firstSector, FILESIGNATURE& record);
int RecogniseWave(std::uint64_t firstSector, FILESIGNATURE& record);
int RecogniseBmp(std::uint64_t firstSector, FILESIGNATURE& record);
int RecogniseGif(std::uint64_t firstSector, FILESIGNATURE& record);
int RecogniseJpeg(std::uint64_t firstSector, FILESIGNATURE& record);
int RecognisePng(std::uint64_t firstSector, FILESIGNATURE& record);
int RecogniseTiff(std::uint64_t firstSector, FILESIGNATURE& record);
int RecogniseMrw(std::uint64_t firstSector, FILESIGNATURE& record);
int RecogniseTiffLittleEndian(std::uint64_t firstSector, FILESIGNATURE& record);
int RecogniseOleCompound(std::uint64_t firstSector, FILESIGNATURE& record);

// Writes an accepted length: foundSize, and the skip when withSkip is set.
// Lengths beyond what the 32-bit fields hold are cut to 0xFFFFFFFF.
void SetMeasuredSize(FILESIGNATURE& record, std::uint64_t length, bool withSkip);
