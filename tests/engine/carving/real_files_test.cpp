// Real files made by the standard tools, found by the whole signature search
// with every type of the shipped catalogue selected: each file is placed at a
// known sector of a raw image between noise and zeros, a second copy follows
// it at the next sector boundary, and each must come back at its sector with
// its own length, so the carved bytes are the original's byte for byte.
#include <gtest/gtest.h>

#include "engine/carving/carving_loop.h"
#include "engine/session/session_catalogue.h"
#include "engine/session/session.h"
#include "engine/volume/item_tree.h"
#include "engine/volume/wide_text.h"
#include "tests/support/recording_host.h"
#include "tests/engine/carving/raw_image.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace {

// The first copy's sector. Sectors 0 to 7 are filled with noise, so nothing in front of the file
// is zero.
constexpr std::uint64_t kFileSector = 8;

// Describes one generated file. Its commands run in order in a fresh work folder, and file names
// the result inside that folder.
struct RealFileCase {
  const char* name;
  std::vector<std::string> tools;                  // programs the case needs
  std::vector<std::vector<std::string>> commands;  // "@" stands for the work folder
  const char* file;
  const char* extension;  // the extension the find must carry
  // When false, the second copy starts one sector later than the end of the first copy's last
  // sector, leaving a sector-sized gap. Only the m2ts case sets it.
  bool copyBehind = true;  // a second copy directly behind the first (no gap when the size is whole sectors)
};

// Lets gtest print a case by its name instead of by its raw fields.
void PrintTo(const RealFileCase& c, std::ostream* out) { *out << c.name; }

class RealFileTest : public ::testing::TestWithParam<RealFileCase> {
 protected:
  // Each case gets a reset engine afterwards, even when an assertion ends the test early.
  void TearDown() override { ResetEngine(); }
  // A separate folder for each case; this is the folder that "@" is replaced with.
  TempDir dir;
};

std::vector<std::string> InFolder(std::vector<std::string> command, const std::string& folder) {
  for (std::string& word : command) {
    // Searching resumes after the inserted folder, so an "@" inside the folder path is never
    // replaced again. With folder /tmp/x, "@/p.jpg" becomes "/tmp/x/p.jpg".
    for (std::size_t at = word.find('@'); at != std::string::npos; at = word.find('@', at + folder.size())) {
      word.replace(at, 1, folder);
    }
  }
  return command;
}

// "sector.extension" → size of every carved file.
std::map<std::string, std::uint64_t> CarvedFiles() {
  std::map<std::string, std::uint64_t> found;
  // Only the top-level "Raw Data" node is read. Below it, the walk goes category, then extension,
  // then file. A file's name is "sector.extension", and a repeated name keeps the last size.
  for (NODE* top = session.itemRoot->child; top != nullptr; top = top->next) {
    if (top->name != u"Raw Data") continue;
    for (NODE* category = top->child; category; category = category->next) {
      for (NODE* extension = category->child; extension; extension = extension->next) {
        for (NODE* file = extension->child; file; file = file->next) found[Utf16ToUtf8(file->name)] = file->size;
      }
    }
  }
  return found;
}

TEST_P(RealFileTest, ComesBackWholeAtItsSector) {
  const RealFileCase& c = GetParam();
  for (const std::string& tool : c.tools) {
    // A case is skipped, not failed, when any of its tools is missing. Cases with an empty tools
    // list always run.
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  // Commands depend on files written by earlier ones, such as tone.wav, so their order matters.
  for (const auto& command : c.commands) MustRun(InFolder(command, dir.path().string()));
  std::vector<std::uint8_t> file = ReadWholeFile(dir / c.file);
  // An empty file would give zero sectors, and both copies would land on the same sector.
  ASSERT_FALSE(file.empty());
  // A 1300-byte file takes 3 sectors, so second = 8 + 3 = 11, or 12 without copyBehind. The unused
  // tail of sector 10 stays zero. When the size is whole sectors, the second copy starts right
  // after the first copy's last byte.
  std::uint64_t sectors = (file.size() + 511) / 512;
  std::uint64_t second = kFileSector + sectors + (c.copyBehind ? 0 : 1);
  // Behind the second copy come 100 zero sectors, then 100 noise sectors that end exactly at the
  // image's last sector.
  RawImage image(second + sectors + 200);
  image.Noise(0, kFileSector, 3);
  image.Place(kFileSector, file);
  image.Place(second, file);
  image.Noise(second + sectors + 100, 100, 4);  // zeros, then noise
  image.Install();
  std::string error;
  // Preparation must report 1, and the error text is printed when it does not. The image is
  // installed before this step.
  ASSERT_EQ(PrepareSignatureSearch({}, true, "1", "MB", BuiltProgram("Signature").string(), error), 1) << error;
  // The finds are attached under session.itemRoot, which CarvedFiles walks.
  session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
  session.runFlag = 1;
  ASSERT_EQ(CarveSessionSignatures(), 1);
  std::map<std::string, std::uint64_t> found = CarvedFiles();
  // Both copies must be found at their own sectors with exactly the file's length. Finds at other
  // sectors are not checked here.
  for (std::uint64_t sector : {kFileSector, second}) {
    std::string name = std::to_string(sector) + "." + c.extension;
    ASSERT_TRUE(found.contains(name)) << name << " missing; found " << ::testing::PrintToString(found);
    // Indexing the map is only reached after contains succeeds, so it never inserts an entry.
    EXPECT_EQ(found[name], file.size()) << name;
  }
}

const std::vector<std::string> kImageMagick = {"convert"};

std::vector<std::string> Picture(std::vector<std::string> options, const std::string& out) {
  // A fixed plasma seed and size, with options placed before the output name, which convert takes
  // last.
  std::vector<std::string> command = {"convert", "-seed", "7", "-size", "97x61", "plasma:fractal"};
  command.insert(command.end(), options.begin(), options.end());
  command.push_back(out);
  return command;
}

// Writes tone.wav into the work folder. The Lame cases, the flac case and the ogg case read it, so
// kTone comes first in their commands.
const std::vector<std::string> kTone = {"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "@/tone.wav",
                                        "synth", "3", "sine", "440"};

// Always encodes @/tone.wav. The 128 kbit/s bit rate comes first, so later options such as -V or
// --freeformat -b 320 appear after it.
std::vector<std::string> Lame(std::vector<std::string> options, const std::string& out) {
  std::vector<std::string> command = {"lame", "--quiet", "-b", "128"};
  command.insert(command.end(), options.begin(), options.end());
  command.push_back("@/tone.wav");
  command.push_back(out);
  return command;
}

std::vector<std::string> Video(std::vector<std::string> options, const std::string& out) {
  // A one-second 160x120 test pattern at 10 frames per second from ffmpeg's lavfi input. The
  // options go between the input and the output name.
  std::vector<std::string> command = {"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
                                      "testsrc=duration=1:size=160x120:rate=10"};
  command.insert(command.end(), options.begin(), options.end());
  command.push_back(out);
  return command;
}

// Takes the first `boxes` top-level boxes off a movie, as older QuickTime
// writers left out the type box, moves the chunk offsets with them, and
// renames the new first box when `first` is not "-".
std::vector<std::string> MovieWithoutTypeBox(const std::string& file, int boxes, const std::string& first) {
  // Sums the 32-bit big-endian size at the head of each of the first n boxes to get cut, then
  // drops those bytes. It then lowers every entry of every stco and co64 box by cut: for example,
  // with a 32-byte first box and n = 1, each chunk offset falls by 32. An entry count is read 8
  // bytes after each tag.
  return {"python3", "-c",
          "import struct, sys\n"
          "f, n, first = sys.argv[1], int(sys.argv[2]), sys.argv[3]\n"
          "d = open(f, 'rb').read(); cut = 0\n"
          "for _ in range(n): cut += struct.unpack('>I', d[cut:cut + 4])[0]\n"
          "d = bytearray(d[cut:])\n"
          "for tag, form in ((b'stco', '>I'), (b'co64', '>Q')):\n"
          "  w = struct.calcsize(form); a = d.find(tag)\n"
          "  while a > 0:\n"
          "    for i in range(struct.unpack('>I', d[a + 8:a + 12])[0]):\n"
          "      o = a + 12 + w * i; d[o:o + w] = struct.pack(form, struct.unpack(form, d[o:o + w])[0] - cut)\n"
          "    a = d.find(tag, a + 4)\n"
          "if first != '-': d[4:8] = first.encode()\n"
          "open(f, 'wb').write(d)\n",
          file, std::to_string(boxes), first};
}

std::string CaseName(const ::testing::TestParamInfo<RealFileCase>& info) {
  // Gtest names allow only letters, digits and underscores: "tiff little-endian" becomes
  // "tiff_little_endian". The cast keeps isalnum defined for bytes above 127.
  std::string name = info.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// The heic case runs two commands: convert writes a PNG, and heif-enc encodes that PNG. Its tools
// list names both programs, so a missing one skips the case.
INSTANTIATE_TEST_SUITE_P(
    Pictures, RealFileTest,
    ::testing::Values(
        RealFileCase{"jpeg", kImageMagick, {Picture({"-quality", "85"}, "@/p.jpg")}, "p.jpg", "jpg"},
        RealFileCase{"progressive jpeg", kImageMagick, {Picture({"-interlace", "JPEG"}, "@/p.jpg")}, "p.jpg", "jpg"},
        RealFileCase{"png", kImageMagick, {Picture({}, "@/p.png")}, "p.png", "png"},
        RealFileCase{"gif", kImageMagick, {Picture({}, "@/p.gif")}, "p.gif", "gif"},
        RealFileCase{"bmp", kImageMagick, {Picture({}, "@/p.bmp")}, "p.bmp", "bmp"},
        RealFileCase{"tiff little-endian", kImageMagick,
                     {Picture({"-compress", "none", "-define", "tiff:endian=lsb"}, "@/le.tif")}, "le.tif", "tif"},
        RealFileCase{"tiff big-endian", kImageMagick,
                     {Picture({"-compress", "none", "-define", "tiff:endian=msb"}, "@/be.tif")}, "be.tif", "tif"},
        RealFileCase{"webp", kImageMagick, {Picture({}, "@/p.webp")}, "p.webp", "webp"},
        RealFileCase{"psd", kImageMagick, {Picture({}, "@/p.psd")}, "p.psd", "psd"},
        RealFileCase{"icon with several images", kImageMagick,
                     {Picture({"-define", "icon:auto-resize=48,32,16"}, "@/p.ico")}, "p.ico", "ico"},
        RealFileCase{"heic", {"heif-enc", "convert"}, {Picture({}, "@/p.png"), {"heif-enc", "-q", "50", "@/p.png", "-o", "@/p.heic"}},
                     "p.heic", "heic"}),
    CaseName);

// The ffmpeg cases make their own sine input and need no tone.wav. The sox cases other than those
// that use kTone write their file in one command.
INSTANTIATE_TEST_SUITE_P(
    Sound, RealFileTest,
    ::testing::Values(
        RealFileCase{"wave", {"sox"}, {kTone}, "tone.wav", "wav"},
        RealFileCase{"wave ima adpcm", {"ffmpeg"},
                     {{"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "adpcm_ima_wav",
                       "@/i.wav"}},
                     "i.wav", "wav"},
        RealFileCase{"wave extensible six channels 24 bits", {"sox"},
                     {{"sox", "-n", "-r", "48000", "-c", "6", "-b", "24", "@/x.wav", "synth", "0.5", "sine", "300"}},
                     "x.wav", "wav"},
        RealFileCase{"rf64", {"ffmpeg"},
                     {{"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "sine=duration=1", "-rf64", "always", "@/r.wav"}},
                     "r.wav", "wav"},
        // an id3 chunk and a LIST chunk a tagger appended behind the data without counting them in the RIFF length
        RealFileCase{"wave with uncounted chunks behind the data", {"sox", "python3"},
                     {kTone,
                      {"python3", "-c",
                       "import struct; f = '@/tone.wav'; t = b'ID3\\x04\\0\\0\\0\\0\\0\\x0dTIT2\\0\\0\\0\\x03\\0\\0\\0Hi'; "
                       "l = b'INFOINAM\\x03\\0\\0\\0Hi\\0\\0'; "
                       "open(f, 'ab').write(b'id3 ' + struct.pack('<I', len(t)) + t + b'\\0' + b'LIST' + struct.pack('<I', len(l)) + l)"}},
                     "tone.wav", "wav"},
        RealFileCase{"aiff", {"sox"}, {{"sox", "-n", "-r", "22050", "-c", "1", "@/t.aiff", "synth", "1", "sine", "300"}},
                     "t.aiff", "aiff"},
        RealFileCase{"mp3 bare with ID3v1", {"sox", "lame"}, {kTone, Lame({"--id3v1-only", "--tt", "Tone"}, "@/a.mp3")},
                     "a.mp3", "mp3"},
        RealFileCase{"mp3 behind ID3v2 with ID3v1", {"sox", "lame"},
                     {kTone, Lame({"--add-id3v2", "--tt", "Tone", "--ta", "Test"}, "@/b.mp3")}, "b.mp3", "mp3"},
        RealFileCase{"mp3 with ID3v2 padding", {"sox", "lame"},
                     {kTone, Lame({"--id3v2-only", "--pad-id3v2-size", "3000", "--tt", "Tone"}, "@/c.mp3")}, "c.mp3",
                     "mp3"},
        RealFileCase{"mp3 protected frames", {"sox", "lame"}, {kTone, Lame({"-p", "--id3v1-only", "--tt", "T"}, "@/d.mp3")},
                     "d.mp3", "mp3"},
        RealFileCase{"mp3 vbr with an info frame", {"sox", "lame"}, {kTone, Lame({"-V", "2", "--tt", "V"}, "@/v.mp3")}, "v.mp3",
                     "mp3"},
        RealFileCase{"mp3 free format", {"sox", "lame"}, {kTone, {"lame", "--quiet", "--freeformat", "-b", "320", "@/tone.wav",
                     "@/f.mp3"}}, "f.mp3", "mp3"},
        RealFileCase{"mp3 ID3v2.4 with a large picture", {"sox", "lame", "eyeD3", "convert"},
                     {kTone, Lame({"--tt", "P"}, "@/p.mp3"), Picture({"-resize", "900x700!", "-quality", "95"}, "@/c.jpg"),
                      {"eyeD3", "-Q", "--to-v2.4", "--add-image", "@/c.jpg:FRONT_COVER", "-t", "Cover", "@/p.mp3"}},
                     "p.mp3", "mp3"},
        // a second tag in front of lame's own, as some taggers leave it
        RealFileCase{"mp3 with two ID3v2 tags", {"sox", "lame", "python3"},
                     {kTone, Lame({"--add-id3v2", "--tt", "Two"}, "@/t.mp3"),
                      {"python3", "-c",
                       "f = '@/t.mp3'; d = open(f, 'rb').read(); "
                       "open(f, 'wb').write(b'ID3\\x03\\0\\0\\0\\0\\0\\x0dTIT2\\0\\0\\0\\x03\\0\\0\\0Hi' + d)"}},
                     "t.mp3", "mp3"},
        RealFileCase{"flac", {"sox"}, {kTone, {"sox", "@/tone.wav", "@/t.flac"}}, "t.flac", "flac"},
        RealFileCase{"ogg vorbis", {"sox"}, {kTone, {"sox", "@/tone.wav", "@/t.ogg"}}, "t.ogg", "ogg"},
        RealFileCase{"opus", {"ffmpeg"},
                     {{"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "sine=duration=2", "-c:a", "libopus", "@/a.opus"}},
                     "a.opus", "opus"},
        RealFileCase{"aac in adts frames", {"ffmpeg"},
                     {{"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "sine=duration=2", "-c:a", "aac", "-f", "adts",
                       "@/a.aac"}},
                     "a.aac", "aac"}),
    CaseName);

// In the 64-bit mdat case, a points at the mdat box's size. The 8 reserved bytes in front of it
// and the mdat header are rewritten as one 16-byte header: size 1, "mdat", then the old size + 8,
// so no data moves. The padding is p = -len % 512, plus 512 when that is under 8, the size of a
// free box header. For example, a 10000-byte file gets a 240-byte free box and becomes 10240
// bytes, exactly 20 sectors.
INSTANTIATE_TEST_SUITE_P(
    Video, RealFileTest,
    ::testing::Values(
        RealFileCase{"mpeg program stream", {"ffmpeg"}, {Video({"-c:v", "mpeg2video", "-f", "vob"}, "@/v.mpg")}, "v.mpg",
                     "mpg"},
        RealFileCase{"mpeg program stream with audio", {"ffmpeg"},
                     {{"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "sine=duration=1", "-f", "lavfi", "-i",
                       "testsrc=duration=1:size=160x120:rate=25", "-c:a", "mp2", "-c:v", "mpeg1video", "-f", "mpeg",
                       "@/a.mpg"}},
                     "a.mpg", "mpg"},
        RealFileCase{"mpeg program stream with its end code", {"ffmpeg"},
                     {Video({"-c:v", "mpeg2video", "-f", "vob"}, "@/e.mpg"), {"sh", "-c", "printf '\\0\\0\\1\\271' >> @/e.mpg"}},
                     "e.mpg", "mpg"},
        RealFileCase{"mp4", {"ffmpeg"}, {Video({"-c:v", "mpeg4"}, "@/v.mp4")}, "v.mp4", "mp4"},
        RealFileCase{"mov", {"ffmpeg"}, {Video({"-c:v", "mpeg4"}, "@/v.mov")}, "v.mov", "mov"},
        RealFileCase{"mov without a type box, wide first", {"ffmpeg", "python3"},
                     {Video({"-c:v", "mpeg4"}, "@/v.mov"), MovieWithoutTypeBox("@/v.mov", 1, "-")}, "v.mov", "mov"},
        RealFileCase{"mov without a type box, mdat first", {"ffmpeg", "python3"},
                     {Video({"-c:v", "mpeg4"}, "@/v.mov"), MovieWithoutTypeBox("@/v.mov", 2, "-")}, "v.mov", "mov"},
        RealFileCase{"mov without a type box, free first", {"ffmpeg", "python3"},
                     {Video({"-c:v", "mpeg4"}, "@/v.mov"), MovieWithoutTypeBox("@/v.mov", 1, "free")}, "v.mov", "mov"},
        RealFileCase{"mov without a type box, skip first", {"ffmpeg", "python3"},
                     {Video({"-c:v", "mpeg4"}, "@/v.mov"), MovieWithoutTypeBox("@/v.mov", 1, "skip")}, "v.mov", "mov"},
        RealFileCase{"mov without a type box, moov first", {"ffmpeg", "python3"},
                     {Video({"-c:v", "mpeg4", "-movflags", "+faststart"}, "@/v.mov"), MovieWithoutTypeBox("@/v.mov", 1, "-")},
                     "v.mov", "mov"},
        RealFileCase{"mov hevc with hdr10 colour", {"ffmpeg"},
                     {Video({"-c:v", "libx265", "-x265-params", "log-level=error:hdr10=1:master-display="
                             "G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1):max-cll=1000,400",
                             "-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020", "-color_trc", "smpte2084",
                             "-colorspace", "bt2020nc", "-tag:v", "hvc1"},
                            "@/h.mov")},
                     "h.mov", "mov"},
        RealFileCase{"3g2", {"ffmpeg"},
                     {{"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=duration=1:size=176x144:rate=10", "-f",
                       "lavfi", "-i", "sine=duration=1", "-c:v", "h263", "-c:a", "aac", "-ar", "16000", "-f", "3g2", "@/a.3g2"}},
                     "a.3g2", "3g2"},
        // mdat in the 64-bit form (in place of the 8-byte box ffmpeg reserves for it) and a free box that ends
        // the file on a sector boundary, so the copy behind it starts right at its last byte
        RealFileCase{"mp4 with a 64-bit mdat in whole sectors", {"ffmpeg", "python3"},
                     {Video({"-c:v", "mpeg4"}, "@/v.mp4"),
                      {"python3", "-c",
                       "import struct; f = '@/v.mp4'; d = bytearray(open(f, 'rb').read()); a = d.find(b'mdat') - 4; "
                       "d[a - 8:a + 8] = struct.pack('>I4sQ', 1, b'mdat', struct.unpack('>I', d[a:a + 4])[0] + 8); "
                       "p = -len(d) % 512; p += 512 * (p < 8); d += struct.pack('>I4s', p, b'free') + bytes(p - 8); "
                       "open(f, 'wb').write(d)"}},
                     "v.mp4", "mp4"},
        RealFileCase{"m4a", {"ffmpeg"},
                     {{"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", "@/a.m4a"}},
                     "a.m4a", "m4a"},
        RealFileCase{"avi", {"ffmpeg"}, {Video({"-c:v", "mpeg4"}, "@/v.avi")}, "v.avi", "avi"},
        RealFileCase{"mkv", {"ffmpeg"}, {Video({"-c:v", "mpeg4"}, "@/v.mkv")}, "v.mkv", "mkv"},
        RealFileCase{"webm", {"ffmpeg"}, {Video({"-c:v", "libvpx", "-b:v", "200k"}, "@/v.webm")}, "v.webm", "webm"},
        RealFileCase{"flv", {"ffmpeg"}, {Video({"-c:v", "flv1"}, "@/v.flv")}, "v.flv", "flv"},
        RealFileCase{"wmv", {"ffmpeg"}, {Video({"-c:v", "wmv2"}, "@/v.wmv")}, "v.wmv", "wmv"},
        RealFileCase{"transport stream", {"ffmpeg"}, {Video({"-c:v", "mpeg2video", "-f", "mpegts"}, "@/v.mts")}, "v.mts",
                     "mts"},
        RealFileCase{"m2ts", {"ffmpeg"},
                     {Video({"-c:v", "mpeg2video", "-f", "mpegts", "-mpegts_m2ts_mode", "1"}, "@/v.m2ts")}, "v.m2ts",
                     "m2ts", false}),
    CaseName);

// The three OLE cases write one stream of zeros or random bytes under the name the case's type
// expects, and gsf wraps it in a compound file. The eps, rtf, xml and svg cases list no tools and
// so always run. In printf, "%%" yields a single "%".
INSTANTIATE_TEST_SUITE_P(
    Documents, RealFileTest,
    ::testing::Values(
        RealFileCase{"ole word document", {"gsf"},
                     {{"sh", "-c", "cd @ && head -c 3000 /dev/zero > WordDocument && gsf createole w.doc WordDocument"}},
                     "w.doc", "doc"},
        RealFileCase{"ole workbook", {"gsf"},
                     {{"sh", "-c", "cd @ && head -c 40000 /dev/urandom > Workbook && gsf createole w.xls Workbook"}},
                     "w.xls", "xls"},
        RealFileCase{"ole presentation", {"gsf"},
                     {{"sh", "-c",
                       "cd @ && head -c 3000 /dev/zero > 'PowerPoint Document' && gsf createole w.ppt 'PowerPoint Document'"}},
                     "w.ppt", "ppt"},
        RealFileCase{"pdf", {"qpdf"}, {{"qpdf", "--empty", "@/e.pdf"}}, "e.pdf", "pdf"},
        RealFileCase{"pdf with an incremental update", {"qpdf"},
                     {{"sh", "-c", "cd @ && qpdf --empty u.pdf && printf '9 0 obj\\n<< >>\\nendobj\\ntrailer\\n<< >>\\n"
                                   "%%%%EOF\\n' >> u.pdf"}},
                     "u.pdf", "pdf"},
        RealFileCase{"postscript", {"enscript"}, {{"sh", "-c", "cd @ && seq 1 3000 | enscript -q -p t.ps"}}, "t.ps", "ps"},
        RealFileCase{"eps", {},
                     {{"sh", "-c", "printf '%%!PS-Adobe-3.0 EPSF-3.0\\n%%%%BoundingBox: 0 0 9 9\\nshowpage\\n%%%%EOF\\n' "
                                   "> @/t.eps"}},
                     "t.eps", "eps"},
        RealFileCase{"sqlite", {"sqlite3"},
                     {{"sqlite3", "@/d.sqlite", "create table t(a, b); insert into t values (1, randomblob(9000));"}},
                     "d.sqlite", "sqlite"},
        RealFileCase{"rtf", {}, {{"sh", "-c", "printf '%s\\r\\n' '{\\rtf1\\ansi {\\b bold} \\{not a group\\}}' > @/t.rtf"}},
                     "t.rtf", "rtf"},
        RealFileCase{"xml", {}, {{"sh", "-c", "printf '<?xml version=\"1.0\"?>\\n<!-- a > b --><a x=\"1\"><b/><![CDATA[<c>]]></a>\\n' > @/t.xml"}},
                     "t.xml", "xml"},
        RealFileCase{"svg", {}, {{"sh", "-c", "printf '<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"4\"/></svg>\\n' > @/t.svg"}},
                     "t.svg", "svg"}),
    CaseName);

// In the streamed zip case, "zip - -" reads the bitmap from standard input and writes the archive
// to standard output. The gzip, bzip2 and xz cases keep p.bmp with -k and carve the compressed
// copy. The elf case copies the system's /bin/true and lists no tool.
INSTANTIATE_TEST_SUITE_P(
    Archives, RealFileTest,
    ::testing::Values(
        RealFileCase{"zip", {"zip", "convert"}, {Picture({}, "@/p.bmp"), {"sh", "-c", "cd @ && zip -q a.zip p.bmp"}}, "a.zip", "zip"},
        RealFileCase{"zip streamed", {"zip", "convert"},
                     {Picture({}, "@/p.bmp"), {"sh", "-c", "cd @ && cat p.bmp | zip -q - - > s.zip"}}, "s.zip", "zip"},
        RealFileCase{"docx skeleton", {"zip"},
                     {{"sh", "-c", "cd @ && mkdir -p word _rels && echo '<w/>' > word/document.xml && echo '<r/>' > _rels/.rels "
                                   "&& echo '<t/>' > '[Content_Types].xml' && zip -q -X d.docx '[Content_Types].xml' _rels/.rels "
                                   "word/document.xml"}},
                     "d.docx", "docx"},
        RealFileCase{"odt skeleton", {"zip"},
                     {{"sh", "-c", "cd @ && printf application/vnd.oasis.opendocument.text > mimetype && echo '<c/>' > "
                                   "content.xml && zip -q -X -0 o.odt mimetype && zip -q -X o.odt content.xml"}},
                     "o.odt", "odt"},
        RealFileCase{"7z", {"7z", "convert"}, {Picture({}, "@/p.bmp"), {"7z", "a", "-bd", "-bso0", "@/a.7z", "@/p.bmp"}},
                     "a.7z", "7z"},
        RealFileCase{"gzip", {"gzip", "convert"}, {Picture({}, "@/p.bmp"), {"gzip", "-k", "@/p.bmp"}}, "p.bmp.gz", "gz"},
        RealFileCase{"bzip2", {"bzip2", "convert"}, {Picture({}, "@/p.bmp"), {"bzip2", "-k", "@/p.bmp"}}, "p.bmp.bz2", "bz2"},
        RealFileCase{"bzip2 level 1", {"bzip2", "convert"}, {Picture({}, "@/p.bmp"), {"bzip2", "-k", "-1", "@/p.bmp"}},
                     "p.bmp.bz2", "bz2"},
        RealFileCase{"xz", {"xz", "convert"}, {Picture({}, "@/p.bmp"), {"xz", "-k", "@/p.bmp"}}, "p.bmp.xz", "xz"},
        RealFileCase{"tar", {"tar", "convert"}, {Picture({}, "@/p.bmp"), {"tar", "-cf", "@/a.tar", "-C", "@", "p.bmp"}},
                     "a.tar", "tar"},
        RealFileCase{"cab", {"gcab", "convert"}, {Picture({}, "@/p.bmp"), {"sh", "-c", "cd @ && gcab -c -z a.cab p.bmp"}},
                     "a.cab", "cab"},
        RealFileCase{"elf", {}, {{"cp", "/bin/true", "@/true"}}, "true", "elf"}),
    CaseName);

// A tar archive's later members start on sector boundaries too: the archive is
// found once, from its first header, and its members' own data as files.
TEST(TarArchive, IsFoundOnceAndItsMembersAsFiles) {
  // This test has no fixture, so the skip check, the folder and the final reset are all done in
  // the test body.
  if (!HaveTool("tar") || !HaveTool("convert")) GTEST_SKIP() << "tar or convert is not installed";
  TempDir dir;
  MustRun(Picture({}, (dir / "p.bmp").string()));
  MustRun(Picture({}, (dir / "p.gif").string()));
  MustRun({"tar", "-cf", (dir / "a.tar").string(), "-C", dir.path().string(), "p.bmp", "p.gif"});
  std::vector<std::uint8_t> archive = ReadWholeFile(dir / "a.tar");
  // The image is 40 sectors longer than the archive's whole sectors, and everything outside the
  // archive is zero.
  RawImage image(archive.size() / 512 + 40);
  image.Place(8, archive);
  image.Install();
  std::string error;
  // Only tar, bmp and gif are selected here, so any other find would make the map comparison fail.
  ASSERT_EQ(PrepareSignatureSearch({"tar", "bmp", "gif"}, false, "1", "MB", BuiltProgram("Signature").string(), error), 1);
  session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
  session.runFlag = 1;
  ASSERT_EQ(CarveSessionSignatures(), 1);
  std::uint64_t bmpSectors = (ReadWholeFile(dir / "p.bmp").size() + 511) / 512;
  // Each tar member's data starts in the sector after its 512-byte header. The bitmap therefore
  // starts at 8 + 1 = 9, and the GIF at 9 + bmpSectors + 1. For example, a 17000-byte bitmap takes
  // 34 sectors, which puts the GIF at 44.
  std::map<std::string, std::uint64_t> expected = {{"8.tar", archive.size()},
                                                   {"9.bmp", ReadWholeFile(dir / "p.bmp").size()},
                                                   {std::to_string(10 + bmpSectors) + ".gif", ReadWholeFile(dir / "p.gif").size()}};
  // Whole-map equality also requires that the GIF member's header is not found as a second
  // archive.
  EXPECT_EQ(CarvedFiles(), expected);
  ResetEngine();
}

// Things that hold a shipped pattern without being a file of its type: none
// may be taken for one. Each trap is placed at a sector start between zeros.
struct Trap {
  // The label shown when this trap is found, and the trap's raw bytes.
  const char* what;
  std::string bytes;
};

TEST(FalseFindTraps, AreNotTakenForFiles) {
  // The explicit lengths 32 and 31 keep the embedded zero bytes that a plain literal would stop
  // at. The literal is split before "free" because "\x08f" would read as one hex escape.
  const std::vector<Trap> traps = {
      {"FAT directory entry of an AVI", std::string("SAMPLE  AVI \x20\0\0\0\0\0\0\0\0\0\0\0\0\0\x02\0\0\0\0\x0F", 32)},
      {"FAT directory entry of a WAVE", std::string("SOUND   WAVE\x20\0\0\0\0\0\0\0\0\0\0\0\0\0\x02\0\0\0\0\x0F", 32)},
      {"text about RIFF", "RIFF files hold AVI video; the RIFF length comes first."},
      {"text mentioning GIF", "GIF89a and GIF87a are the two versions of the format."},
      {"text beginning like an ID3 tag", "ID3 tags carry the title of a song."},
      {"text beginning like MIDI", "MThd is the header chunk of a MIDI file."},
      {"text beginning like PDF", "%PDF-1.7 is the last version before 2.0."},
      {"text beginning like XML", "<?xml version=\"1.0\"?> starts a document <unclosed>"},
      {"text beginning like RTF", "{\\rtf1 opens a document that never closes"},
      {"text beginning like PostScript", "%!PS-Adobe-3.0 is the comment that opens a document"},
      {"bitmap signature in text", "BM is the bitmap signature"},
      {"ftyp in text", "xxxxftyp is the name of a box in ISO media files"},
      {"movie boxes without a movie", std::string("\0\0\0\x10skip\0\0\0\0\0\0\0\0\0\0\0\x08wide\0\0\0\x08" "free", 32)},
      {"ZIP entry without its end", std::string("PK\x03\x04\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\x05\0\0\0\x05\0\0\0\x01\0\0\0a", 31)},
  };
  // Each trap gets its own 64-sector zero image, placed at sector 8, and is searched with the full
  // catalogue.
  for (const Trap& trap : traps) {
    RawImage image(64);
    image.Place(8, std::vector<std::uint8_t>(trap.bytes.begin(), trap.bytes.end()));
    image.Install();
    std::string error;
    ASSERT_EQ(PrepareSignatureSearch({}, true, "1", "MB", BuiltProgram("Signature").string(), error), 1) << error;
    session.itemRoot = CreateRootAndLost(NTFS_ROOT_ID);
    session.runFlag = 1;
    ASSERT_EQ(CarveSessionSignatures(), 1);
    // No find at all is allowed, and the trap's label names the trap that failed.
    EXPECT_EQ(CarvedFiles(), (std::map<std::string, std::uint64_t>{})) << trap.what;
    // Resets after each trap so the next one starts from a reset engine. A failed ASSERT above
    // ends the whole loop at that trap.
    ResetEngine();
  }
}

}  // namespace
