#include "folders/folder_import.h"

#include "common/codepage.h"
#include "common/paths.h"
#include "folders/attributes.h"
#include "folders/file_listing.h"
#include "host/error_report.h"
#include "host/pacer.h"

namespace weftline {
namespace {

// Hidden + archive: a writable dot-file, such as an editor's lock or backup file.
constexpr int kHiddenFile = 34;

void Skip(const FailureHandler& on_failure) {
  const std::string description = DescribeCurrentFailure();
  if (on_failure) on_failure(description);
}

}  // namespace

std::string ExtensionPattern(std::string_view extension) {
  // Blanks typed or pasted around the answer, and the dot of ".txt", are not part of any file's
  // extension; an answer that keeps them would match nothing.
  constexpr std::string_view kBlanks = " \t";
  const auto trim = [&](std::string_view& text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    text = first == std::string_view::npos
               ? std::string_view()
               : text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
  };
  trim(extension);
  // "*.txt", the way file dialogs spell a type, is the pattern already.
  if (extension.starts_with("*.")) return std::string(extension);
  if (extension.starts_with('.')) {
    extension.remove_prefix(1);
    trim(extension);
  }
  std::string pattern = "*.";
  pattern += extension;
  return pattern;
}

void ImportFolderFiles(const FolderList& folders, const NamePattern& pattern, RowSink& rows,
                       EventPump& pump, const FailureHandler& on_failure, const WalkRoot* root,
                       WalkNotes* notes) {
  const bool text_only = notes && notes->NamesMustBeText();
  Pacer pacer(pump);
  // The rows found since the last yield, handed over together: a row at a time, the list and
  // its view took a tenth of the pass on a tree of 50,000 files here, together half that.
  // Handed over before every yield, report and listing, so the window shows at each of them
  // what it showed a row at a time.
  std::vector<std::string> found;
  const auto hand_over = [&] {
    rows.AppendRows(found);
    found.clear();
  };
  for (const std::string& entry : folders) {
    // A stop asked for during the walk before this pass adds nothing.
    if (pacer.Stopped()) return;
    const std::string folder = entry.empty() ? entry : entry.substr(0, entry.size() - 1);
    std::vector<std::string> names;
    try {
      names = ListFilesInFolder(folder, pattern, &pacer, root, notes);
    } catch (...) {
      Skip(on_failure);
      continue;
    }
    if (pacer.Stopped()) return;
    // Checked once a folder: below a folder whose name is no text, no path is.
    const bool folder_is_text = !text_only || IsValidUtf8(folder);
    for (std::size_t i = 1; i < names.size(); ++i) {
      const std::string& name = names[i];
      if (name.starts_with('~')) continue;
      const std::string path = folder + "/" + name;
      if (text_only && (!folder_is_text || !IsValidUtf8(name))) {
        notes->NameLeftOut(path, root ? root->folder() : folder);
        continue;
      }
      // The listing has just found that this very path can be opened, so that is not asked again;
      // only a name with a leading "." can carry the hidden bit of word 34. Both save system
      // calls on trees of many thousand files.
      try {
        if (name.starts_with('.') && FileAttributeWord(path) == kHiddenFile) continue;
      } catch (...) {
        hand_over();
        Skip(on_failure);
        continue;
      }
      found.push_back(CollapseSeparators(path));
      if (pacer.DueInLoop()) {
        hand_over();
        pacer.Yield();
        if (pacer.Stopped()) return;  // the rows added so far stay
      }
    }
    hand_over();
  }
}

void DropPaths(const std::vector<std::string>& paths, const NamePattern& pattern, RowSink& rows,
               EventPump& pump, ErrorReportSink& reports, const FailureHandler& on_failure,
               WalkNotes* notes) {
  const RunningWork running(pump);
  for (const std::string& path : paths) {
    if (pump.StopRequested()) return;
    bool is_folder = false;
    try {
      is_folder = FolderExists(path) && (FileAttributeWord(path) & attribute::kDirectory) != 0;
    } catch (...) {
      // Gone between the two questions: taken like any other non-folder.
    }
    if (!is_folder) {
      if (notes && notes->NamesMustBeText() && !IsValidUtf8(path)) {
        notes->NameLeftOut(path, WithoutTrailingSeparators(path.substr(0, path.rfind('/') + 1)));
      } else {
        rows.AppendRow(path);
      }
      continue;
    }
    std::string start = WithoutTrailingSeparators(path);
    if (start != "/") start += '/';
    const WalkRoot root(start);
    FolderList folders{start};
    AddSubFolders(folders, true, pump, reports, notes);
    ImportFolderFiles(folders, pattern, rows, pump, on_failure, &root, notes);
  }
}

void ImportNoteCounter::LinkLeftOut(std::string_view, std::string_view folder) {
  ++ForFolder(folder).links;
}

void ImportNoteCounter::NameLeftOut(std::string_view, std::string_view folder) {
  ++ForFolder(folder).names;
}

ImportNoteCounter::Counts& ImportNoteCounter::ForFolder(std::string_view folder) {
  for (Counts& counts : folders_) {
    if (counts.folder == folder) return counts;
  }
  return folders_.emplace_back(Counts{std::string(folder), 0, 0});
}

std::string ImportNoteCounter::Text() const {
  std::string text;
  const auto add = [&](int count, const char* one, const char* many, const std::string& folder) {
    if (count == 0) return;
    text += text.empty() ? "Left out " : "; left out ";
    text += std::to_string(count) + (count == 1 ? one : many) + folder;
  };
  for (const Counts& counts : folders_) {
    add(counts.names, " file whose name is not UTF-8 under ",
        " files whose names are not UTF-8 under ", counts.folder);
    add(counts.links, " link that leads outside ", " links that lead outside ", counts.folder);
  }
  return text;
}

}  // namespace weftline
