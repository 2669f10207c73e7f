/* The floor for a sort without a screen: it reads DIR/TELIX.FON whole, sorts its
 * entries by name (upper-cased, NULs as blanks, as the program's name order), writes
 * header and entries to a new file beside it, flushes that, renames it over the old
 * one and flushes the directory. With --backup it first copies the old file the same
 * way to TELIX.BAK, in one block. It checks nothing and asks nothing; the benchmark
 * starts it beside the real program on the same harness.
 *
 *   floor_sort [--backup] DIR */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { HeaderSize = 64, EntrySize = 86, NameSize = 25, MostEntries = 999 };

static unsigned char file[HeaderSize + EntrySize * MostEntries];
static unsigned char sorted[sizeof file];

struct Keyed {
  unsigned char key[NameSize];
  int entry;
};
static struct Keyed keys[MostEntries];

static int ByKey(const void* a, const void* b) {
  return memcmp(((const struct Keyed*)a)->key, ((const struct Keyed*)b)->key, NameSize);
}

/* Writes Size bytes of Bytes to a new file in Dir and gives it the name Name. */
static int Replace(int dir, const char* name, const unsigned char* bytes, size_t size) {
  char temporary[64];
  snprintf(temporary, sizeof temporary, ".%s.floor-%d", name, (int)getpid());
  const int fd = openat(dir, temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, bytes, size) != (ssize_t)size || fsync(fd) != 0 || close(fd) != 0) return 1;
  if (renameat(dir, temporary, dir, name) != 0 || fsync(dir) != 0) return 1;
  return 0;
}

int main(int argc, char** argv) {
  const int backup = argc > 2 && strcmp(argv[1], "--backup") == 0;
  if (argc < 2) return 2;
  const int dir = open(argv[argc - 1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int in = openat(dir, "TELIX.FON", O_RDONLY | O_CLOEXEC);
  if (dir < 0 || in < 0) return 1;
  const ssize_t size = read(in, file, sizeof file);
  close(in);
  if (size < HeaderSize) return 1;
  const int count = file[6] | file[7] << 8;
  if (count < 1 || count > MostEntries || size < HeaderSize + EntrySize * count) return 1;
  if (backup && Replace(dir, "TELIX.BAK", file, (size_t)size) != 0) return 1;

  for (int k = 0; k < count; ++k) {
    const unsigned char* name = file + HeaderSize + EntrySize * k;
    for (int i = 0; i < NameSize; ++i) {
      const unsigned char c = name[i];
      keys[k].key[i] = c == 0 ? ' ' : (c >= 'a' && c <= 'z') ? (unsigned char)(c - 'a' + 'A') : c;
    }
    keys[k].entry = k;
  }
  qsort(keys, (size_t)count, sizeof keys[0], ByKey);
  memcpy(sorted, file, HeaderSize);
  for (int k = 0; k < count; ++k)
    memcpy(sorted + HeaderSize + EntrySize * k, file + HeaderSize + EntrySize * keys[k].entry, EntrySize);
  return Replace(dir, "TELIX.FON", sorted, (size_t)(HeaderSize + EntrySize * count));
}
