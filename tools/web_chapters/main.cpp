// glim-web-chapters: writes the page's chapters module (chapters.js) from the timeline's chapters.
#include "timeline/chapters.h"

#include <stdio.h>

// The module around the chapters' lines: what it says of them, and the page's sums on them in the time
// heard, which demo time runs behind.
static const char *const moduleOpening =
    R"(// Written by glim-web-chapters from the timeline's chapters (src/timeline/chapters.cpp).
// The scenes as the timeline opens them, in demo milliseconds, for the time bar's chapters; the last one,
// the end titles alone, starts where the scheduled part ends and stays until the demo is ended.

export const chapters = [
)";
static const char *const moduleClosing = R"(];

// A chapter's start in seconds heard, by the program's factor from the time heard to demo time.
export function chapterSeconds(chapter, wallToDemo) {
    return chapter.ms / 1000 / wallToDemo;
}

// The first whole millisecond heard whose demo time is the end titles': a moment later than that shows
// nothing new.
export function scheduledEndSeconds(wallToDemo) {
    return Math.ceil(chapters[chapters.length - 1].ms / wallToDemo) / 1000;
}
)";

// A name as a single-quoted JavaScript string.
static void writeQuoted(FILE *out, const char *text)
{
    fputc('\'', out);
    for (const char *c = text; *c; c++) {
        if (*c == '\'' || *c == '\\')
            fputc('\\', out);
        fputc(*c, out);
    }
    fputc('\'', out);
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: glim-web-chapters OUT.js\n");
        return 2;
    }
    FILE *out = fopen(argv[1], "w");
    if (!out) {
        fprintf(stderr, "glim-web-chapters: cannot write %s\n", argv[1]);
        return 1;
    }
    fputs(moduleOpening, out);
    for (int i = 0; i < chapterCount; i++) {
        fprintf(out, "    { ms: %d, name: ", chapters[i].startMs);
        writeQuoted(out, chapters[i].name);
        fputs(" },\n", out);
    }
    fputs(moduleClosing, out);
    fprintf(out,
            "\n// A whole run as the page plays it, in seconds heard: the scheduled part, then the end "
            "titles held\n"
            "// until here.\nexport const wholeRunSeconds = %d;\n",
            wholeRunSeconds);
    bool written = !ferror(out);
    if (fclose(out) != 0 || !written) {
        fprintf(stderr, "glim-web-chapters: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
