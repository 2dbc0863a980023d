// Writes deterministic benchmark inputs: text lines of pseudo-random words.
//   weftline-bench-data FOLDER PREFIX COUNT SIZE_BYTES|linesN [lf|cr|crlf|mixed|cp1252]
// SIZE_BYTES gives files of about that many bytes; "lines1000000" gives files of that many
// lines of at most 40 characters. Lines end with LF unless the last argument says otherwise;
// "mixed" takes CR LF, LF and CR in turn. "cp1252" ends them with LF and writes French words,
// about one in three with a letter outside ASCII, in Windows-1252: text that detection can
// tell, with as many bytes to convert as such text has.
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

// French words in Windows-1252, many of them with accented letters.
constexpr const char* kFrenchWords[] = {
    "le",
    "la",
    "les",
    "de",
    "et",
    "un",
    "une",
    "dans",
    "pour",
    "sur",
    "avec",
    "nous",
    "vous",
    "il",
    "elle",
    "est",
    "sont",
    "pas",
    "plus",
    "tout",
    "mais",
    "comme",
    "temps",
    "jour",
    "maison",
    "ville",
    "rue",
    "porte",
    "matin",
    "soir",
    "pain",
    "vin",
    "lait",
    "chemin",
    "\xe9t\xe9",
    "caf\xe9",
    "\xe9l\xe8ve",
    "fran\xe7"
    "ais",
    "o\xf9",
    "tr\xe8s",
    "d\xe9j\xe0",
    "for\xeat",
    "gar\xe7on",
    "h\xf4tel",
    "p\xe2te",
    "no\xebl",
    "\xe0",
    "f\xeate",
    "ch\xe2teau",
    "premi\xe8re",
    "ann\xe9"
    "e",
    "soci\xe9t\xe9",
    "re\xe7u",
    "c\x9cur",
    "b\x9cuf",
    "na\xefve",
    "co\xfbt",
    "\xe9"
    "cole",
    "fen\xeatre",
    "t\xeate",
    "\xe9glise",
    "p\xe8re",
    "m\xe8re",
    "fr\xe8re",
    "ma\xeetre",
    "d\xe9"
    "but",
    "r\xe9ponse",
    "id\xe9"
    "e",
    "\x80",
};

std::string FrenchLine(Random& random, std::size_t limit) {
  std::string line;
  const std::uint32_t words = 4 + random.Next() % 10;
  for (std::uint32_t w = 0; w < words; ++w) {
    if (w) line += ' ';
    line += kFrenchWords[random.Next() % (sizeof kFrenchWords / sizeof *kFrenchWords)];
  }
  if (line.size() > limit) line.resize(limit);
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr,
                 "usage: %s FOLDER PREFIX COUNT SIZE_BYTES|linesN [lf|cr|crlf|mixed|cp1252]\n",
                 argv[0]);
    return 2;
  }
  const std::string ends = argc == 6 ? argv[5] : "lf";
  const bool french = ends == "cp1252";
  if (ends != "lf" && ends != "cr" && ends != "crlf" && ends != "mixed" && !french) {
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
      const std::size_t limit = by_lines ? 40 : 200;
      const std::string line = (french ? FrenchLine(random, limit) : Line(random, limit)) +
                               (ends == "mixed" ? mixed[n % 3] : single);
      std::fwrite(line.data(), 1, line.size(), file);
      written += static_cast<long>(line.size());
    }
    std::fclose(file);
  }
  return 0;
}
