#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/file_identity.h"
#include "common/system_calls.h"
#include "engine/mapped_vector.h"
#include "host/host.h"
#include "host/user_text.h"

namespace weftline {

// Opens `path` with `flags` (and `mode` for created files), retrying on EINTR; throws a
// Failure with the system's text when it cannot.
FileHandle OpenFile(const std::string& path, int flags, unsigned mode = 0666);

// Opens `path` for reading an input file. A FIFO, socket or device is refused ("Not a regular
// file") before it is opened: reading one could wait for ever or never end, and opening one
// can already act on it. Throws on failure.
FileHandle OpenInput(const std::string& path);
// OpenInput that also gives the opened file's status, which it reads anyway.
FileHandle OpenInput(const std::string& path, struct stat& status);

// Lets OpenInput open the files at `paths` as streams too when they are a FIFO, a socket or a
// character device: read once, ending when the writer closes them. For the command line, whose
// user names such a file on purpose (standard input, a pipe from another command); everything
// else stays refused. A FIFO is opened waiting for its writer. Replaces the earlier list.
void AcceptStreamInputs(std::vector<std::string> paths);
// True for a file that is read as a stream: neither a regular file nor a folder.
inline bool IsStream(const struct stat& status) {
  return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}
// True when `path` is accepted as a stream and names one (links followed); never fails.
bool IsStreamInput(const std::string& path);

// Size of every buffer that file bytes pass through: a reader's and a writer's, the
// counting pass's, the rows gathered for one write. 256 KiB is a multiple of every block size in
// use; on this machine's page cache 64 KiB ran the vertical join 8% slower and 1 MiB no faster.
inline constexpr std::size_t kFileBufferSize = 256 * 1024;

// Thrown instead of going on waiting by a read, an open or a write that a stop interrupted
// (EndWaitsOnStop): the run is to end as a stop ends it, not report a failure.
struct WaitStopped {};

// From now on a read, an open or a write that a signal interrupts while it waits (a stream with
// nothing to give, a FIFO without its writer, a full pipe) throws WaitStopped when `stopped`
// says a stop was asked for, instead of waiting on. Regular files never wait so: their calls
// are not interrupted. For the command line, whose stop signals interrupt such calls.
void EndWaitsOnStop(bool (*stopped)());
// Throws WaitStopped when a stop was asked for (EndWaitsOnStop), after a signal interrupted a
// wait; returns otherwise, and the call is made again.
void ThrowIfWaitStopped();

// Reads up to `size` bytes, retrying on EINTR; returns 0 at the end; throws on failure.
std::size_t ReadSome(int fd, char* data, std::size_t size);

// Reads up to `size` bytes at `offset` without moving the file position, retrying on EINTR;
// returns 0 at the end; throws on failure.
std::size_t ReadSomeAt(int fd, char* data, std::size_t size, std::uint64_t offset);

// Reads the whole input file; throws on failure.
MappedVector<char> ReadWholeFile(const std::string& path);
// Reads everything left to read from `fd`; throws on failure.
MappedVector<char> ReadToEnd(int fd);

// Reads at most `size` bytes from the start of the file; throws on failure.
std::string ReadFileStart(const std::string& path, std::size_t size);

// The folder that receives a join's output, held open for the whole run. The output is
// created, checked and deleted through it, never by its path again, so a folder link moved
// meanwhile cannot send the rest of the run elsewhere. It also carries the lock that keeps two
// runs from writing into one output at once.
class OutputFolder {
 public:
  // Opens the folder of `output_path`, whose last name is the output's. Throws a Failure
  // naming the folder when it cannot be opened.
  explicit OutputFolder(std::string output_path);

  // Takes the run's lock without waiting: false when another run of this user holds it. The
  // lock is a file named by the folder's device and inode in each folder only this user can
  // enter ($XDG_RUNTIME_DIR, and a folder of this user's in the temporary folder, made 0700 and
  // checked), never the output folder itself: anyone who can open that could hold its lock and
  // block every join into it. Where no lock can be had at all, the run goes on without one.
  bool TryLock();

  const std::string& output_path() const { return output_path_; }

  // Deletes what the output's name names, a link itself rather than its target. Never fails:
  // what cannot be deleted is dealt with when the output is created.
  void DeleteOutputQuiet();
  // When the last DeleteOutputQuiet could not remove the old output, why what is at its name
  // may not be written over, as a message naming the output: a link, a file that another name also
  // reaches, another user's file in a sticky folder (who could read and change the result), or
  // anything else that is not a regular file (but a folder, which creating the output reports).
  // Nothing when the deletion removed the name or found nothing there, and when the name holds a
  // regular file with one name.
  std::optional<JoinRefusal> OverwriteProblem() const;
  // Creates the output file for writing. The name is normally free: the file is created anew,
  // exclusively, and whatever appears at the name meanwhile is removed and the creation tried
  // again, a few times. A file that cannot be removed is written over only when it is a
  // regular file with no other name, not another user's in a sticky folder, opened without
  // following a link and checked to be the one at the name. Throws a Failure naming the output, or
  // the folder when the name never stays free.
  FileHandle CreateOutput() const;
  // True when the output's name, its links not followed, leads to the file `id`.
  bool OutputNameLeadsTo(const FileIdentity& id) const;
  // What the output's name holds now, its links not followed; nothing when it cannot be
  // examined, and then `free` tells whether nothing is there. Never fails.
  std::optional<FileIdentity> AtOutputName(bool* free) const;
  // The folder held; nothing when the system cannot tell. Never fails.
  std::optional<FileIdentity> Identity() const { return FileIdentity::OfOpen(folder_.get()); }
  // The output's name in the folder.
  const std::string& name() const { return name_; }

 private:
  // Opens the file at the output's name, which cannot be removed, to write over it: see
  // CreateOutput. Throws a Failure naming the output.
  FileHandle OpenToWriteOver() const;
  // True when `file` belongs to another user and the output folder is sticky: that user keeps
  // the file, and could read and change whatever is written into it.
  bool IsOthersInStickyFolder(const struct stat& file) const;

  std::string output_path_;
  std::string folder_path_;
  std::string name_;
  FileHandle folder_;
  // A lock file held, removed while still locked when the run lets go of it: the files do not
  // pile up, one for each folder ever joined into.
  struct HeldLock {
    HeldLock(std::string lock_path, FileHandle lock_file)
        : path(std::move(lock_path)), file(std::move(lock_file)) {}
    HeldLock(HeldLock&&) noexcept = default;
    HeldLock& operator=(HeldLock&&) noexcept = default;
    ~HeldLock() {
      if (file.valid()) ::unlink(path.c_str());
    }
    std::string path;
    FileHandle file;
  };
  std::vector<HeldLock> locks_;
  // Why the last deletion of the output failed; 0 when it did not.
  int delete_error_ = 0;
};

// What a report says of a link found at the output's name.
inline constexpr char kOutputIsLink[] = "Is a link, which is never written through";
// What a report says of another user's file at the output's name in a sticky folder.
inline constexpr char kOutputIsAnotherUsers[] =
    "Belongs to another user, and a join never writes into another user's file in a folder "
    "where each user may remove only their own files";
// What a report says of an output file that another name also reaches.
inline constexpr char kOutputHasOtherNames[] =
    "Has another name (a hard link), and a join never writes into a file that another name "
    "also reaches";

}  // namespace weftline
