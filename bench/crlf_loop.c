/* The reference for the vertical join of files whose lines end in LF: a plain loop that reads
 * each file through a 256 KiB buffer, turns every LF into CR LF and writes through a 256 KiB
 * buffer, as a careful C programmer would write it without tricks.
 *   weftline-bench-crlf OUTPUT FILE...
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kBufferSize = 256 * 1024 };

static char in_buffer[kBufferSize];
static char out_buffer[kBufferSize + 2];
static size_t out_used;
static int out_fd;

static void flush_out(void) {
  size_t done = 0;
  while (done < out_used) {
    ssize_t n = write(out_fd, out_buffer + done, out_used - done);
    if (n < 0) {
      perror("write");
      exit(1);
    }
    done += (size_t)n;
  }
  out_used = 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s OUTPUT FILE...\n", argv[0]);
    return 2;
  }
  out_fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out_fd < 0) {
    perror(argv[1]);
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    int fd = open(argv[i], O_RDONLY);
    if (fd < 0) {
      perror(argv[i]);
      return 1;
    }
    ssize_t n;
    while ((n = read(fd, in_buffer, kBufferSize)) > 0) {
      const char* p = in_buffer;
      const char* end = in_buffer + n;
      while (p < end) {
        const char* lf = memchr(p, '\n', (size_t)(end - p));
        const size_t run = (size_t)((lf ? lf : end) - p);
        size_t done = 0;
        while (done < run) {
          size_t room = kBufferSize - out_used;
          size_t take = run - done < room ? run - done : room;
          memcpy(out_buffer + out_used, p + done, take);
          out_used += take;
          done += take;
          if (out_used == kBufferSize) flush_out();
        }
        p += run;
        if (lf) {
          out_buffer[out_used++] = '\r';
          out_buffer[out_used++] = '\n';
          if (out_used >= kBufferSize) flush_out();
          ++p;
        }
      }
    }
    if (n < 0) {
      perror(argv[i]);
      return 1;
    }
    close(fd);
  }
  flush_out();
  return close(out_fd) == 0 ? 0 : 1;
}
