// Writes a deterministic folder tree for the folder walk benchmark:
//   weftline-bench-tree ROOT FOLDERS TEXT_FILES
// FOLDERS folders on four levels (10 at the top, each parent with up to 10 children), the
// TEXT_FILES small .txt files spread over them, and one .log and one .dat file per folder.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s ROOT FOLDERS TEXT_FILES\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  const long folders = std::atol(argv[2]), texts = std::atol(argv[3]);
  std::vector<std::string> made;
  ::mkdir(root.c_str(), 0755);
  // Breadth first: folder k's parent is folder (k - 10) / 10, the first ten under the root.
  for (long k = 0; k < folders; ++k) {
    const std::string parent = k < 10 ? root : made[static_cast<std::size_t>((k - 10) / 10)];
    made.push_back(parent + "/d" + std::to_string(k));
    if (::mkdir(made.back().c_str(), 0755) != 0) return 1;
  }
  auto write = [](const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::exit(1);
    std::fputs(text.c_str(), file);
    std::fclose(file);
  };
  for (long i = 0; i < texts; ++i) {
    const std::string& folder = made[static_cast<std::size_t>(i % folders)];
    write(folder + "/t" + std::to_string(i) + ".txt", "line " + std::to_string(i) + "\n");
  }
  for (const std::string& folder : made) {
    write(folder + "/notes.log", "log\n");
    write(folder + "/data.dat", "dat\n");
  }
  return 0;
}
