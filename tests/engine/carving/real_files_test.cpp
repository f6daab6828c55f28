// Each recogniser measures real files made by the standard tools: the file is
// placed at a known sector of a raw image, followed by noise, and the
// measured length is compared with the file's own length (or with the length
// the format's rule gives where that differs).
#include <gtest/gtest.h>

#include <functional>

#include "engine/carving/recognisers/recognisers.h"
#include "engine/session/session.h"
#include "engine/session/source_open.h"
#include "tests/engine/carving/raw_image.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

constexpr std::uint64_t kFileSector = 8;

using Expectation = std::function<std::uint64_t(const std::vector<std::uint8_t>&)>;

std::uint64_t WholeFile(const std::vector<std::uint8_t>& file) { return file.size(); }

// MP3 streams are measured up to their last frame: an ID3v1 tag at the end is left out.
std::uint64_t WithoutId3v1(const std::vector<std::uint8_t>& file) {
  bool tagged = file.size() >= 128 && std::equal(file.end() - 128, file.end() - 125, "TAG");
  return file.size() - (tagged ? 128 : 0);
}

// Compound documents: every FAT sector maps 128 sectors, plus the header.
std::uint64_t CompoundRule(const std::vector<std::uint8_t>& file) {
  std::uint32_t fatSectors = file[0x2C] | file[0x2D] << 8 | file[0x2E] << 16 | file[0x2F] << 24;
  return (std::uint64_t{fatSectors} * 128 + 1) * 512;
}

struct RealFileCase {
  const char* name;
  std::vector<std::string> tools;                  // programs the case needs
  std::vector<std::vector<std::string>> commands;  // "@" stands for the work folder
  const char* file;
  Recogniser recogniser;
  Expectation expected;
  const char* extension = nullptr;  // the extension the recogniser must set, if any
};

void PrintTo(const RealFileCase& c, std::ostream* out) { *out << c.name; }

class RealFileTest : public ::testing::TestWithParam<RealFileCase> {
 protected:
  void TearDown() override { ResetEngine(); }
  TempDir dir;
};

std::vector<std::string> InFolder(std::vector<std::string> command, const std::string& folder) {
  for (std::string& word : command) {
    for (std::size_t at = word.find('@'); at != std::string::npos; at = word.find('@', at + folder.size())) {
      word.replace(at, 1, folder);
    }
  }
  return command;
}

TEST_P(RealFileTest, MeasuresTheFile) {
  const RealFileCase& c = GetParam();
  for (const std::string& tool : c.tools) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  for (const auto& command : c.commands) MustRun(InFolder(command, dir.path().string()));
  std::vector<std::uint8_t> file = ReadWholeFile(dir / c.file);
  ASSERT_FALSE(file.empty());
  RawImage image(kFileSector + file.size() / 512 + 80);
  image.Noise(0, kFileSector, 3);
  image.Noise(kFileSector + file.size() / 512 + 1, 79, 4);
  image.Place(kFileSector, file);
  image.Install();
  FILESIGNATURE record = MakeRecord("x", 0, {0});
  ASSERT_EQ(c.recogniser(kFileSector, record), 1) << c.name;
  EXPECT_EQ(std::uint64_t{record.foundSize}, c.expected(file)) << c.name << ", file of " << file.size() << " bytes";
  if (c.extension != nullptr) {
    EXPECT_STREQ(record.extension, c.extension);
  }
}

const std::vector<std::string> kImageMagick = {"convert"};

std::vector<std::string> Picture(std::vector<std::string> options, const std::string& out) {
  std::vector<std::string> command = {"convert", "-seed", "7", "-size", "97x61", "plasma:fractal"};
  command.insert(command.end(), options.begin(), options.end());
  command.push_back(out);
  return command;
}

const std::vector<std::vector<std::string>> kTone = {
    {"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "@/tone.wav", "synth", "3", "sine", "440"}};

INSTANTIATE_TEST_SUITE_P(
    Tools, RealFileTest,
    ::testing::Values(
        RealFileCase{"jpeg", kImageMagick, {Picture({"-quality", "85"}, "@/p.jpg")}, "p.jpg", RecogniseJpeg, WholeFile},
        RealFileCase{"png", kImageMagick, {Picture({}, "@/p.png")}, "p.png", RecognisePng, WholeFile},
        RealFileCase{"gif", kImageMagick, {Picture({}, "@/p.gif")}, "p.gif", RecogniseGif, WholeFile},
        RealFileCase{"bmp", kImageMagick, {Picture({}, "@/p.bmp")}, "p.bmp", RecogniseBmp, WholeFile},
        RealFileCase{"tiff little-endian", kImageMagick,
                     {Picture({"-compress", "none", "-define", "tiff:endian=lsb"}, "@/le.tif")}, "le.tif",
                     RecogniseTiff, WholeFile},
        RealFileCase{"tiff big-endian", kImageMagick,
                     {Picture({"-compress", "none", "-define", "tiff:endian=msb"}, "@/be.tif")}, "be.tif",
                     RecogniseTiff, WholeFile},
        RealFileCase{"tiff little-endian only", kImageMagick,
                     {Picture({"-compress", "none", "-define", "tiff:endian=lsb"}, "@/le.tif")}, "le.tif",
                     RecogniseTiffLittleEndian, WholeFile},
        RealFileCase{"wave", {"sox"}, kTone, "tone.wav", RecogniseWave, WholeFile},
        RealFileCase{"mp3 bare", {"sox", "lame"},
                     {kTone[0], {"lame", "--quiet", "-b", "128", "@/tone.wav", "@/bare.mp3"}}, "bare.mp3",
                     RecogniseMp3, WithoutId3v1},
        RealFileCase{"mp3 behind an ID3v2 tag", {"sox", "lame"},
                     {kTone[0], {"lame", "--quiet", "-b", "128", "--id3v2-only", "--tt", "Tone", "--ta", "Test",
                                 "@/tone.wav", "@/tagged.mp3"}},
                     "tagged.mp3", RecogniseMp3, WithoutId3v1},
        RealFileCase{"mpeg program stream", {"ffmpeg"},
                     {{"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=duration=2:size=160x120:rate=10",
                       "-c:v", "mpeg2video", "-f", "vob", "@/v.mpg"}},
                     "v.mpg", RecogniseMpegProgram, WholeFile},
        RealFileCase{"mp4", {"ffmpeg"},
                     {{"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=duration=1:size=160x120:rate=10",
                       "-c:v", "mpeg4", "@/v.mp4"}},
                     "v.mp4", RecogniseAtoms, WholeFile},
        RealFileCase{"mov", {"ffmpeg"},
                     {{"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=duration=1:size=160x120:rate=10",
                       "-c:v", "mpeg4", "@/v.mov"}},
                     "v.mov", RecogniseAtoms, WholeFile},
        RealFileCase{"ole word document", {"gsf"},
                     {{"sh", "-c", "cd @ && head -c 3000 /dev/zero > WordDocument && gsf createole w.doc WordDocument"}},
                     "w.doc", RecogniseOleCompound, CompoundRule, "doc"},
        RealFileCase{"ole workbook", {"gsf"},
                     {{"sh", "-c", "cd @ && head -c 3000 /dev/zero > Workbook && gsf createole w.xls Workbook"}},
                     "w.xls", RecogniseOleCompound, CompoundRule, "xls"},
        RealFileCase{"ole other", {"gsf"},
                     {{"sh", "-c", "cd @ && head -c 3000 /dev/zero > Slides && gsf createole w.ppt Slides"}}, "w.ppt",
                     RecogniseOleCompound, CompoundRule, "ppt"}),
    [](const ::testing::TestParamInfo<RealFileCase>& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

}  // namespace
