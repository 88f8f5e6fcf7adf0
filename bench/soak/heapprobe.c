// Soak tooling only: preloaded into the program, writes the allocator's
// figures (mallinfo2, bytes) to the file KOV_HEAPPROBE.<pid> every 200 ms,
// one line: in use, free in arenas, mapped blocks, arena size.
#define _GNU_SOURCE
#include <malloc.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char path[4096];

static void *probe(void *arg) {
  (void)arg;
  char tmp[4200];
  snprintf(tmp, sizeof tmp, "%s.tmp", path);
  for (;;) {
    struct mallinfo2 m = mallinfo2();
    FILE *f = fopen(tmp, "w");
    if (f) {
      fprintf(f, "%zu %zu %zu %zu\n", m.uordblks + m.hblkhd, m.fordblks, m.hblkhd, m.arena);
      fclose(f);
      rename(tmp, path);
    }
    usleep(200000);
  }
  return NULL;
}

__attribute__((constructor)) static void start(void) {
  const char *p = getenv("KOV_HEAPPROBE");
  if (!p || !*p || strlen(p) >= sizeof path - 16) return;
  snprintf(path, sizeof path, "%s.%d", p, (int)getpid());
  unsetenv("LD_PRELOAD");
  unsetenv("KOV_HEAPPROBE");
  pthread_t t;
  if (pthread_create(&t, NULL, probe, NULL) == 0) pthread_detach(t);
}
