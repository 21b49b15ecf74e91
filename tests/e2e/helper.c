/* Small tools for the end-to-end scripts: ask a window to close as a window manager does, and write a
   small valid XM module for the tests that need music. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int closeWindow(const char *id)
{
    Display *display = XOpenDisplay(NULL);
    if (!display)
        return 1;
    Window window = (Window)strtoul(id, NULL, 0);
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return 0;
}

static void put16(FILE *f, int v)
{
    fputc(v & 255, f);
    fputc((v >> 8) & 255, f);
}

static void put32(FILE *f, long v)
{
    put16(f, (int)(v & 0xffff));
    put16(f, (int)((v >> 16) & 0xffff));
}

static void putText(FILE *f, const char *s, int width)
{
    int length = (int)strlen(s);
    for (int i = 0; i < width; i++)
        fputc(i < length ? s[i] : 0, f);
}

static void putZeros(FILE *f, int count)
{
    for (int i = 0; i < count; i++)
        fputc(0, f);
}

/* One 64-row pattern that plays a looping square wave on the first of two channels. */
static int writeModule(const char *path)
{
    FILE *f = fopen(path, "wb");
    if (!f)
        return 1;
    fwrite("Extended Module: ", 1, 17, f);
    putText(f, "e2e fixture", 20);
    fputc(0x1a, f);
    putText(f, "e2e", 20);
    put16(f, 0x0104);
    put32(f, 276); /* header size, from this field to the end of the order table */
    put16(f, 1);   /* song length */
    put16(f, 0);   /* restart position */
    put16(f, 2);   /* channels */
    put16(f, 1);   /* patterns */
    put16(f, 1);   /* instruments */
    put16(f, 1);   /* linear frequency table */
    put16(f, 6);   /* tempo */
    put16(f, 125); /* BPM */
    putZeros(f, 256);

    unsigned char rows[256];
    int n = 0;
    rows[n++] = 0x83; /* note and instrument follow */
    rows[n++] = 49;   /* C-4 */
    rows[n++] = 1;
    rows[n++] = 0x80; /* second channel empty */
    for (int r = 1; r < 64; r++) {
        rows[n++] = 0x80;
        rows[n++] = 0x80;
    }
    put32(f, 9);
    fputc(0, f);
    put16(f, 64);
    put16(f, n);
    fwrite(rows, 1, n, f);

    put32(f, 263);
    putText(f, "square", 22);
    fputc(0, f);
    put16(f, 1);
    put32(f, 40);
    putZeros(f, 96 + 48 + 48 + 14);
    put16(f, 0);
    putZeros(f, 22);

    const int length = 64;
    put32(f, length);
    put32(f, 0);
    put32(f, length);
    fputc(64, f); /* volume */
    fputc(0, f);  /* finetune */
    fputc(1, f);  /* forward loop, 8-bit */
    fputc(128, f);
    fputc(0, f);
    fputc(0, f);
    putText(f, "square", 22);
    signed char previous = 0;
    for (int i = 0; i < length; i++) {
        signed char sample = (i % 32 < 16) ? 60 : -60;
        fputc((unsigned char)(sample - previous), f); /* samples are stored as deltas */
        previous = sample;
    }
    return fclose(f) == 0 ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "close") == 0)
        return closeWindow(argv[2]);
    if (argc == 3 && strcmp(argv[1], "module") == 0)
        return writeModule(argv[2]);
    fprintf(stderr, "usage: helper close WINDOW | helper module OUT.xm\n");
    return 2;
}
