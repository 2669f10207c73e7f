/*
 * Holds the texts for help and version as string literals put together at compile time. The
 * documentation directory is pasted into both by the preprocessor, so one definition from the
 * build changes the two paths together. Both functions return views of static storage: nothing is
 * allocated, the caller frees nothing, and the text stays valid for the whole run. RunInvocation
 * passes them to PrintAndExit, which writes them as they stand, so each text brings its own final
 * newline.
 */
#include "editor/usage.h"

// The documentation directory the build installs to (under its install prefix).
#ifndef DIALSHIFT_DOC_DIR
#define DIALSHIFT_DOC_DIR "/usr/share/doc/dialshift"
#endif

namespace editor {

// The text repeats facts that are kept in code elsewhere, and nothing checks one against the
// other: the switches /MONO, /NS and /NM are tested in RunFullScreen, and exit status 2 is
// UsageErrorCode. A change to either has to be made here too. Lines are broken by hand for an
// 80-column terminal. The view's length is found by looking for the first NUL, so a NUL inside the
// text would cut off the rest.
std::string_view UsageText() {
  return "Usage: dialshift [/MONO] [/NS] [/NM] [DIRECTORY | FILE]\n"
         "       dialshift --list [DIRECTORY | FILE]\n"
         "       dialshift --sort name|laston|times [DIRECTORY | FILE]\n"
         "       dialshift --help | --version\n"
         "\n"
         "Re-orders the entries of a Telix dialing directory on an 80x25 screen: carry\n"
         "an entry to a new place or sort the list, then save it behind a .BAK backup.\n"
         "A DIRECTORY stands for the TELIX.FON in it (the name in any case); a FILE is\n"
         "opened whatever its name, and its backup is the same name with the extension\n"
         ".BAK beside it. With neither, TELIX.FON in the current directory.\n"
         "\n"
         "Switches (either case, anywhere on the command line, alone or joined as in\n"
         "/NS/NM; a word that names an existing file or directory is that path instead,\n"
         "and any other word, /mnt/telix too, is a path):\n"
         "  /MONO              the monochrome colour scheme\n"
         "  /NS                start with the sound cues off\n"
         "  /NM                do not use the mouse\n"
         "\n"
         "Options (no full screen and no terminal needed):\n"
         "  --list             print the entries in their stored order, one line each:\n"
         "                     place, name, number, last-on date and times called,\n"
         "                     separated by tabs, as UTF-8\n"
         "  --sort ORDER       sort by name, laston (latest first) or times (most\n"
         "                     first), then save as Save Changes does: the backup\n"
         "                     first; if no backup can be made, nothing is saved\n"
         "  -h, --help, /?     show this help and exit\n"
         "  --version          show the version and exit\n"
         "  --                 every word after it is a path\n"
         "Long options may be shortened while they stay unambiguous (--so=times).\n"
         "\n"
         "Keys: Enter picks an entry up and drops it; Up, Down, PgUp, PgDn, Home, End,\n"
         "Ctrl+Home and Ctrl+End move the bar and a carried entry with it; Ctrl+PgUp\n"
         "and Ctrl+PgDn move the view; F5, F6, F7 sort by name, last-on date, times\n"
         "called; Backspace (or Alt+Backspace) undoes the last carry or sort, Ctrl+Y\n"
         "redoes it; Ctrl+F finds an entry by its name or number, F3 finds the next;\n"
         "F2 sound on or off; F1 or ? help; Esc or Q leaves (save, quit or abort);\n"
         "Ctrl+Z suspends, fg brings it back. Where the terminal keeps F1 for itself\n"
         "(xfce4-terminal, terminator), use ? or free F1 as the manual says.\n"
         "Mouse: drag an entry to carry it; the wheel or the scroll bar scrolls.\n"
         "\n"
         "Environment: ESCDELAY, the milliseconds to wait for the rest of a key's\n"
         "sequence (25); NO_COLOR set, the monochrome look; COLORTERM=truecolor or\n"
         "24bit, the exact PC colours in 24-bit colour; DIALSHIFT_COLORS=16, 256 or\n"
         "24bit chooses the colours (NO_COLOR still wins).\n"
         "\n"
         "Exit status: 0 done; 1 the directory could not be loaded, or --sort could\n"
         "make no backup and saved nothing; 2 a mistake on the command line; 203 out\n"
         "of memory; 128+n ended by signal n (143 SIGTERM, 129 SIGHUP or a hang-up,\n"
         "130 SIGINT); another number, a failed save (5 access denied, 101 disk full).\n"
         "\n"
         "Examples:\n"
         "  dialshift ~/telix                      edit ~/telix/TELIX.FON\n"
         "  dialshift /NS ~/telix/OTHER.FON        edit OTHER.FON, backup OTHER.BAK\n"
         "  dialshift --list ~/telix | cut -f2     the names, one a line\n"
         "  dialshift --sort laston ~/telix        latest call first, TELIX.BAK kept\n"
         "\n"
         "More: man dialshift, and " DIALSHIFT_DOC_DIR "/README.md\n";
}

std::string_view VersionText() {
  return "dialshift 3.01\n"
         "Licence: MIT (see " DIALSHIFT_DOC_DIR "/copyright)\n";
}

}  // namespace editor
