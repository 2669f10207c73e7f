/* The floor for a full-screen program's start: it paints one 80x25 screen of
 * about 3 KB (a title bar, a framed list in a few colours, a status line, as a
 * directory editor shows) in one write and waits, doing nothing else. The
 * benchmark starts it beside the real program on the same harness. */
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static char screen[8192];
static size_t used;

static void put(const char* text) {
  size_t n = strlen(text);
  if (used + n < sizeof screen) {
    memcpy(screen + used, text, n);
    used += n;
  }
}

static void repeat(const char* text, int count) {
  for (int i = 0; i < count; ++i) put(text);
}

int main(void) {
  char line[128];
  put("\x1b[0;37;40m\x1b[H\x1b[2J\x1b[?25l");
  put("\x1b[30;47m\xe2\x89\xa1 Floor screen");
  repeat(" ", 66);
  put("\x1b[2H\x1b[97;44m\xe2\x95\x94");
  repeat("\xe2\x95\x90", 78);
  put("\xe2\x95\x97");
  for (int row = 3; row <= 23; ++row) {
    snprintf(line, sizeof line, "\x1b[%dH\xe2\x95\x91\x1b[91m %4d\x1b[93m Bulletin board number %-4d  555-01%02d   01-01-90 %5d ",
             row, row - 2, row - 2, row, row * 37);
    put(line);
    put(row == 3 ? "\x1b[30;47m\xe2\x96\xb2\x1b[97;44m" : "\x1b[37m\xe2\x96\x91\x1b[97m");
    repeat(" ", 17);
    put("\xe2\x95\x91");
  }
  put("\x1b[24H\xe2\x95\x9a");
  repeat("\xe2\x95\x90", 78);
  put("\xe2\x95\x9d\x1b[25H\x1b[30;47m F1 Help  F5 Name  F6 Last On  F7 Times");
  repeat(" ", 37);
  put("END ");
  if (write(STDOUT_FILENO, screen, used) != (ssize_t)used) return 1;
  for (;;) pause();
}
