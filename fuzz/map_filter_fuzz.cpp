// A whole TAKVUR run in memory over a map base made of the fuzzer's bytes,
// through a projection the bytes choose. Leading bytes: the projection code,
// the axes, seven angle groups of three bytes, a plain number, the layout of
// the file; then one byte for the dialogue, a 16-bit length, the index file
// and the point file.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "fuzz/fuzz_support.h"
#include "takvur/map_filter.h"

namespace {

// Every code of the file, some codes past them, and the ends of a 16-bit code.
constexpr int kCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 9, -1, 10, 100, -32768, 32767};

struct Axes {
  const char* major;
  const char* minor;
};
constexpr Axes kAxes[] = {
    {"6378.2064", "6356.5838"},     // Clarke 1866, kilometres
    {"6378137", "6356752.314245"},  // WGS 84, metres
    {"6370.997", "6370.997"},       // sphere
    {"1", "1"},                     // unit sphere
    {"0", "0"},                     // no earth at all
    {"6356.5838", "6378.2064"},     // minor axis larger than major
    {"-6378.2064", "6356.5838"},    // negative axis
    {"1e300", "1e-300"},            // eccentricity near 1
};

constexpr const char* kNumbers[] = {"0.9996", "1", "0", "-1", "0.5", "2", "1e-9", "45"};

// degrees 0 to 180 (latitudes past the pole too), minutes and seconds 0 to
// 63 (past 59 as well), the hemisphere from the top bit of the seconds byte.
std::string AngleGroup(fuzz_support::ByteSource& source, char positive, char negative,
                       const char* separator) {
  const int degrees = source.Byte() % 181;
  const int minutes = source.Byte() % 64;
  const std::uint8_t seconds = source.Byte();
  std::string group = std::to_string(degrees) + separator + std::to_string(minutes) + separator +
                      std::to_string(seconds & 0x3f) + ((seconds & 0x40) ? ".5" : "") + separator;
  group += (seconds & 0x80) ? positive : negative;
  return group + "\n";
}

std::string ParameterFile(fuzz_support::ByteSource& source) {
  const int code = kCodes[source.Byte() % std::size(kCodes)];
  const Axes& axes = kAxes[source.Byte() % std::size(kAxes)];
  std::string angles[7];
  const char* separator = (source.Byte() & 1) ? "," : "\n";
  const char hemispheres[7][2] = {{'N', 'S'}, {'N', 'S'}, {'E', 'W'}, {'N', 'S'},
                                  {'E', 'W'}, {'N', 'S'}, {'E', 'W'}};
  for (int i = 0; i < 7; ++i) angles[i] = AngleGroup(source, hemispheres[i][0], hemispheres[i][1], separator);
  const std::string number = std::string(kNumbers[source.Byte() % std::size(kNumbers)]) + "\n";

  std::string file = std::to_string(code) + "\n" + axes.major + "\n" + axes.minor + "\n";
  const std::string longitude_group = AngleGroup(source, 'E', 'W', separator);
  switch (code) {
    case 1:
    case 6:
      return file + longitude_group + number;
    case 2:
    case 3:
    case 8:
      return file + angles[0] + angles[1] + angles[2];
    case 4:
    case 5:
      return file + longitude_group;
    case 7:
      return file + number + angles[1] + angles[2] + angles[3] + angles[4] + angles[5] + angles[6];
    default:
      return file;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::ByteSource source(data, size);
  const std::string parameters = ParameterFile(source);
  const auto& dialogues = fuzz_support::Dialogues();
  const fuzz_support::Dialogue& dialogue = dialogues[source.Byte() % dialogues.size()];
  const fuzz_support::InputBase base = fuzz_support::TakeBase(source);

  platform::MemoryConsole console(fuzz_support::Replies({"IN", "OUT", "P.PRM"}, dialogue));
  platform::MemoryFileSystem files;
  files.PutText("P.PRM", parameters);
  takvur::MapFilter program;
  fuzz_support::RunAndCheck(program, console, files, base, dialogue);
  return 0;
}
