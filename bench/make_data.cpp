// Writes deterministic benchmark inputs: text lines of pseudo-random words.
//   weftline-bench-data FOLDER PREFIX COUNT SIZE_BYTES|linesN [lf|cr|crlf|mixed]
// SIZE_BYTES gives files of about that many bytes; "lines1000000" gives files of that many
// lines of at most 40 characters. Lines end with LF unless the last argument says otherwise;
// "mixed" takes CR LF, LF and CR in turn.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A small fixed generator, so the data is the same on every machine.
struct Random {
  std::uint64_t state;
  std::uint32_t Next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
  }
};

std::string Line(Random& random, std::size_t limit) {
  std::string line;
  const std::uint32_t words = 3 + random.Next() % 10;
  for (std::uint32_t w = 0; w < words; ++w) {
    if (w) line += ' ';
    const std::uint32_t length = 2 + random.Next() % 8;
    for (std::uint32_t c = 0; c < length; ++c) line += static_cast<char>('a' + random.Next() % 26);
  }
  if (line.size() > limit) line.resize(limit);
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: %s FOLDER PREFIX COUNT SIZE_BYTES|linesN [lf|cr|crlf|mixed]\n",
                 argv[0]);
    return 2;
  }
  const std::string ends = argc == 6 ? argv[5] : "lf";
  if (ends != "lf" && ends != "cr" && ends != "crlf" && ends != "mixed") {
    std::fprintf(stderr, "%s: unknown line end: %s\n", argv[0], ends.c_str());
    return 2;
  }
  const char* const mixed[] = {"\r\n", "\n", "\r"};
  const char* const single = ends == "cr" ? "\r" : ends == "crlf" ? "\r\n" : "\n";
  const std::string folder = argv[1], prefix = argv[2], size = argv[4];
  const long count = std::atol(argv[3]);
  const bool by_lines = size.rfind("lines", 0) == 0;
  const long target = std::atol(size.c_str() + (by_lines ? 5 : 0));
  Random random{42};
  for (long i = 0; i < count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%03ld.txt", prefix.c_str(), i);
    FILE* file = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!file) return 1;
    long written = 0;
    for (long n = 0; by_lines ? n < target : written < target; ++n) {
      const std::string line =
          Line(random, by_lines ? 40 : 200) + (ends == "mixed" ? mixed[n % 3] : single);
      std::fwrite(line.data(), 1, line.size(), file);
      written += static_cast<long>(line.size());
    }
    std::fclose(file);
  }
  return 0;
}
