// "Far away": a dreamy drum and bass track in A minor at 176 BPM that follows the demo's pictures.
//
// Every pattern is 64 rows at speed 6 (5451 ms) and plays at its own order position, so the demo clock's
// model of the music holds. The song is laid out in rows counted from its first: libmikmod mixes a row
// in 85.17 ms (six ticks of 313 frames at 22050 Hz), so the picture's demo time t ms is heard at row t /
// 0.985 / 85.17. Every section starts on the row of its picture's cut, or a row from it, and counts its
// bars of 16 rows from there; the bar that ends a section is as long as the cut allows. Each cut changes
// what plays in whole registers (the drums, the bass, the lead), so that it is heard at once and not only
// as one more chord.
//
//  Row   Demo s  Section
//     0     0    Intro, under the title and the sprite rows: the pad alone on Am F C G, a plucked arpeggio.
//   128    11    The intro deepens: a heartbeat kick and hats.
//   238    20    Credits: the bass and the half-time groove come in with a crash; the arpeggio rests, no
//                melody yet. The last bar breaks to pad and hats, so that the grid's entrance is a drop.
//   358    30    Cube grid: the main theme on the bright lead and the arpeggio again, the first downbeat
//                pushed an eighth early. The grid grows on rows 8, 24, 40 and 56 of patterns 6 to 9, the
//                downbeat of every bar here; a chord stab and a crash double each. The wind rises and the
//                snare fills into the fog.
//   620    52    Fog column: the drums rest for a bar and come back sparse, the harmony drifts to Dm7 Am7
//                Fmaj7 Em7 over a sub bass an octave down, the arpeggio rests, and a soft low voice sings the
//                slow second theme with a tracker echo three rows behind it.
//   882    74    Cube tree: back home on Am F C G with two-step breaks, a sixteenth arpeggio and the theme.
//  1074    90    The sprite rows again: a breath, pad and arpeggio over hats, a riser into the greetings.
//  1168    98    Greetings: the full groove and the theme with its echo.
//  1407   118    Mesh scene: the drifting harmony, the sub bass and the low voice over rolling half-time
//                drums, pushed a sixteenth early. A crash on every camera switch (rows 8, 24, 40 and 56 of
//                patterns 22 to 25, the snare of every bar) and a 3-3-2 stab pulse on rows 0, 6 and 12 of
//                each bar, close to the picture's half-second beat. The voice rests in the last bars; the
//                very last breaks to pad and hats while the wind rises and the snare fills into the
//                fly-through, so that the tunnel comes in as a drop.
//  1645   138    Tunnel: the bright lead back with the third theme on a rising progression F G Em Am. The
//                wind swells with the fog at 148-151 s, 160-162 s and the long one at 170-181 s.
//  2157   181    End titles: the groove falls away to pad and arpeggio on the home chords, eight bars
//                with soft hats in the first four. They stay until Escape, and so does their music: the
//                song restarts at pattern 34 (row 2176), and its last 19 rows play the eight bars' first
//                19 again, so that the wrap goes on within the cycle as if the song were longer.
#include "song.h"

#include "synth.h"

#include "frame/demo_rate.h"
#include "timeline/windows.h"

#include <algorithm>
#include <math.h>
#include <string.h>

const int rowsPerPattern = 64;
const int rowsPerBar = 16;
const int patternCount = 36;
const int songRows = patternCount * rowsPerPattern;
const int restartPosition = 34; // the first pattern wholly under the end titles
const double mixGain = 1.33;    // the song's levels raised together, to the loudness of mastered music
const double demoMsPerRow =
    wallToDemo * 6 * 313 / 22.05; // the demo time that passes while libmikmod mixes a row

// The row heard nearest demo time ms.
static int rowAtMs(int ms)
{
    return (int)lround(ms / demoMsPerRow);
}

// Channels.
enum {
    chKick,
    chSnare,
    chHat,
    chBass,
    chPadLow,
    chPadMid,
    chPadHigh,
    chLead,
    chArp,
    chCrash,
    chWind,
    chStab, // the grid hits and the mesh pulse, otherwise the lead's echo
    channelCount
};

// Instruments, numbered from 1 as the cells name them.
enum {
    inKick = 1,
    inSnare,
    inClosedHat,
    inOpenHat,
    inCrash,
    inBass,
    inPad,
    inLead,
    inPluck,
    inStab,
    inWind,
    inVoice,
};

struct Melody {
    int instrument;
    int volume;
    const char *bars[4];
};

static XmSong song;

// Note names to note values: "C-4" style without the dash, "A4", "C#5", "Bb3".
static int noteValue(const char *name)
{
    const int semitones[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    int semitone = semitones[name[0] - 'A'];
    int at = 1;
    if (name[at] == '#')
        semitone++, at++;
    else if (name[at] == 'b')
        semitone--, at++;
    return 12 * (name[at] - '0') + semitone + 1;
}

// Rows are counted from the song's first; pattern p holds rows 64 p to 64 p + 63.
static XmCell &cellAt(int row, int channel)
{
    return song.patterns[row / rowsPerPattern].cells[(row % rowsPerPattern) * channelCount + channel];
}

// The song's levels are a balance of 0 to 64; the module plays them raised by mixGain, which with samples at
// full scale brings libmikmod's mix at volume 100 to -16 LUFS. The loudest level, the kick's, is chosen so
// that it reaches the volume column's 64 exactly; the limit only guards the format.
static int mixed(int volume)
{
    return std::min(64, (int)lround(volume * mixGain));
}

static void play(int row, int channel, int note, int instrument, int volume)
{
    XmCell &cell = cellAt(row, channel);
    cell.note = (unsigned char)note;
    cell.instrument = (unsigned char)instrument;
    cell.volume = (unsigned char)(xmVolumeSet + mixed(volume));
}

static void release(int row, int channel)
{
    XmCell &cell = cellAt(row, channel);
    cell.note = xmKeyOff;
    cell.instrument = 0;
    cell.volume = 0;
}

static void setVolume(int row, int channel, int volume)
{
    cellAt(row, channel).volume = (unsigned char)(xmVolumeSet + mixed(volume));
}

// ---- Harmony ---------------------------------------------------------------------------------------------

struct Chord {
    const char *bass; // the root in the bass register
    const char *voicing[3];
};

// One chord per bar, four bars per pattern; voicings move by step so the pad sings rather than jumps.
const Chord homeChords[4] = {
    // Am                       F                          C                          G
    {"A2", {"A3", "C4", "E4"}},
    {"F2", {"A3", "C4", "F4"}},
    {"C3", {"G3", "C4", "E4"}},
    {"G2", {"G3", "B3", "D4"}},
};
const Chord driftChords[4] = {
    // Dm7                      Am7                        Fmaj7                      Em7
    {"D3", {"A3", "D4", "F4"}},
    {"A2", {"G3", "C4", "E4"}},
    {"F2", {"A3", "C4", "E4"}},
    {"E2", {"G3", "B3", "D4"}},
};
const Chord riseChords[4] = {
    // F                        G                          Em                         Am
    {"F2", {"A3", "C4", "F4"}},
    {"G2", {"B3", "D4", "G4"}},
    {"E2", {"B3", "E4", "G4"}},
    {"A2", {"C4", "E4", "A4"}},
};

// ---- Levels (of 64, before mixGain) ----------------------------------------------------------------------
// ------------------------------------------------------------------------------------

const int kickVolume = 48;
const int snareVolume = 46;
const int ghostVolume = 14;
const int hatVolume = 30;
const int softHatVolume = 17;
const int bassVolume = 44;
const int leadVolume = 34;
const int voiceVolume = 40;
const int echoVolume = 14;
const int arpVolume = 20;
const int stabVolume = 26;
const int crashVolume = 30;
const int windVolume = 48;

// ---- Melodies ---------------------------------------------------------------------------------------------

// Four bars of sixteen rows; a note starts, "." holds, "^" releases. The bright lead sings the themes of the
// home and the rising harmony, a soft voice an octave lower those of the drift.

const Melody themeA = {
    inLead,
    leadVolume,
    {
        "E5 .  .  .  .  .  D5 .  E5 .  .  .  A5 .  .  . ",
        "G5 .  .  .  .  .  F5 .  E5 .  .  .  C5 .  .  . ",
        "E5 .  .  .  .  .  D5 .  C5 .  .  .  G4 .  .  . ",
        "B4 .  .  .  .  .  C5 .  D5 .  .  .  .  .  ^  . ",
    },
};
const Melody themeAnswer = {
    inLead,
    leadVolume,
    {
        "E5 .  .  .  .  .  D5 .  E5 .  .  .  A5 .  .  . ",
        "C6 .  .  .  .  .  B5 .  A5 .  .  .  F5 .  .  . ",
        "G5 .  .  .  .  .  E5 .  G5 .  .  .  C6 .  .  . ",
        "B5 .  .  .  .  .  .  .  .  .  A5 .  G5 .  .  . ",
    },
};
const Melody themeDrift = {
    inVoice,
    voiceVolume,
    {
        "A4 .  .  .  .  .  .  .  .  .  .  .  F4 .  .  . ",
        "E4 .  .  .  .  .  .  .  C4 .  .  .  .  .  .  . ",
        "A4 .  .  .  .  .  G4 .  .  .  F4 .  .  .  .  . ",
        "G4 .  .  .  .  .  .  .  .  .  .  .  ^  .  .  . ",
    },
};
const Melody themeDriftAnswer = {
    inVoice,
    voiceVolume,
    {
        "D5 .  .  .  .  .  .  .  C5 .  .  .  A4 .  .  . ",
        "C5 .  .  .  .  .  .  .  .  .  .  .  E4 .  .  . ",
        "F4 .  .  .  A4 .  .  .  C5 .  .  .  .  .  .  . ",
        "B4 .  .  .  .  .  .  .  G4 .  .  .  E4 .  .  . ",
    },
};
const Melody themeRise = {
    inLead,
    leadVolume,
    {
        "A5 .  .  C6 .  .  A5 .  G5 .  .  .  F5 .  .  . ",
        "G5 .  .  B5 .  .  G5 .  D5 .  .  .  .  .  .  . ",
        "E5 .  .  G5 .  .  B5 .  A5 .  .  .  G5 .  .  . ",
        "A5 .  .  .  .  .  .  .  .  .  .  .  ^  .  .  . ",
    },
};
const Melody themeRiseAnswer = {
    inLead,
    leadVolume,
    {
        "A5 .  .  C6 .  .  A5 .  G5 .  .  .  F5 .  .  . ",
        "G5 .  .  B5 .  .  D6 .  .  .  C6 .  B5 .  .  . ",
        "B5 .  .  .  G5 .  .  .  E5 .  .  .  G5 .  .  . ",
        "A5 .  .  .  .  .  .  .  .  .  .  .  .  .  ^  . ",
    },
};

// ---- Drums: one bar per string; x hit, o softer hit, g ghost ---------------------------------------------

struct Groove {
    const char *kick;
    const char *snare;
    const char *hat;  // x closed accent, o closed soft, O open
    const char *bass; // R root, S an octave below, O an octave up, F fifth, ^ release
};

const Groove heartbeat = {
    "x...............",
    "................",
    "..o...o...o...o.",
    "................",
};
const Groove halftime = {
    "x.........x.....",
    "........x.......",
    "x.o.x.o.x.o.x.O.",
    "R.....R.^.O.R.F^",
};
const Groove sparse = {
    "x...............",
    "........x.......",
    "..o...o...o...O.",
    "S...............",
};
const Groove breaks = {
    "x.........x.....",
    "....x.......x...",
    "x.o.x.o.x.o.x.o.",
    "R.....R.^.O.R.F^",
};
const Groove rolling = {
    "x.........x..x..",
    "....x..g....x..g",
    "xooxxooxxooxxoOo",
    "R..R..R.^.O..RF^",
};
const Groove rollingHalf = {
    "x.........x.x...",
    "........x......g",
    "xooxxooxxooxxoOo",
    "S..S..S.^.S..S.^",
};
const Groove breath = {
    "................",
    "................",
    "..o...o...o...o.",
    "................",
};
const Groove silent = {
    "................",
    "................",
    "................",
    "................",
};

// ---- The plan of the song, one line per phrase of up to four bars -------------------------------------

enum Arp { arpOff, arp8ths, arp16ths };
enum Accent {
    accentNone = 0,
    accentCrash = 1,       // a crash on the first row
    accentFill = 2,        // a snare fill over the last eight rows
    accentRiser = 4,       // the wind rises through the last 32 rows, a breath of air before the end
    accentGridHits = 8,    // stab and crash where the cube grid grows
    accentCameraCuts = 16, // crash where the mesh scene's camera switches
    accentPulse = 32,      // stab on rows 0, 6, 12 of every bar
    accentEcho = 64,       // the lead echoed three rows later
    accentHush = 128,      // the drums rest through the first bar
    accentMesh = accentCameraCuts | accentPulse,
    accentRunIn = accentFill | accentRiser, // the snare and the wind gather into the next section
};

struct Phrase {
    int row;   // the first row of its first bar
    int early; // rows by which its first downbeat is pushed ahead of that bar
    const Chord *chords;
    int fromChord; // the chord of the four it starts on
    const Groove *groove;
    const Melody *melody;
    Arp arp;
    int padVolume;
    int accents;
};

// The sections' first rows, from the picture's cuts. The cube grid and the mesh scene count their bars
// from their early rows after the cut, so that their first downbeat, pushed early, falls on it; the
// sprite rows and the end titles begin where the whole phrases before them end, a row from their cut.
const int credits = rowAtMs(creditsStartMs);
const int grid = rowAtMs(cubesStartMs) + 2;
const int fog = rowAtMs(fogCubesStartMs);
const int tree = rowAtMs(cubeTreeStartMs);
const int slidersAgain = tree + 3 * rowsPerPattern;
const int greetings = rowAtMs(greetingsStartMs);
const int mesh = rowAtMs(meshStartMs) + 1;
const int tunnel = rowAtMs(tunnelStartMs);
const int endTitles = tunnel + 8 * rowsPerPattern;

// A phrase lasts up to the next one's first row (less its early rows); the last one to the end of the song.
// clang-format off
const Phrase plan[] = {
    // row            early chords    from groove      melody             arp       pad accents
    // intro, under the title and the sprite rows
    {0,               0, homeChords,  0, &silent,      nullptr,           arp8ths,  30, accentNone},
    {64,              0, homeChords,  0, &breath,      nullptr,           arp8ths,  30, accentNone},
    {128,             0, homeChords,  0, &heartbeat,   nullptr,           arp8ths,  28, accentNone},
    {192,             0, homeChords,  0, &heartbeat,   nullptr,           arp8ths,  28, accentNone},
    // 20 s: the credits, their last bar a break before the grid
    {credits,         0, homeChords,  0, &halftime,    nullptr,           arpOff,   26, accentCrash},
    {credits + 64,    0, homeChords,  0, &halftime,    nullptr,           arpOff,   26, accentNone},
    {grid - 18,       0, homeChords,  3, &breath,      nullptr,           arpOff,   26, accentNone},
    // 30 s: the cube grid
    {grid,            2, homeChords,  0, &halftime,    &themeA,           arp8ths,  24, accentCrash | accentGridHits},
    {grid + 64,       0, homeChords,  0, &halftime,    &themeAnswer,      arp8ths,  24, accentGridHits},
    {grid + 128,      0, homeChords,  0, &halftime,    &themeA,           arp8ths,  24, accentGridHits},
    {grid + 192,      0, homeChords,  0, &halftime,    &themeAnswer,      arp8ths,  24, accentGridHits | accentRunIn},
    // 52 s: the fog column
    {fog,             0, driftChords, 0, &sparse,      &themeDrift,       arpOff,   28, accentEcho | accentHush},
    {fog + 64,        0, driftChords, 0, &sparse,      &themeDriftAnswer, arpOff,   28, accentEcho},
    {fog + 128,       0, driftChords, 0, &sparse,      &themeDrift,       arpOff,   28, accentEcho},
    {fog + 192,       0, driftChords, 0, &sparse,      &themeDriftAnswer, arpOff,   28, accentEcho},
    // 74 s: the cube tree
    {tree,            0, homeChords,  0, &breaks,      &themeA,           arp16ths, 24, accentCrash | accentEcho},
    {tree + 64,       0, homeChords,  0, &breaks,      &themeAnswer,      arp16ths, 24, accentEcho},
    {tree + 128,      0, homeChords,  0, &breaks,      &themeA,           arp16ths, 24, accentEcho},
    // 90 s: the sprite rows again
    {slidersAgain,    0, homeChords,  2, &breath,      nullptr,           arp8ths,  30, accentRiser},
    // 98 s: the greetings
    {greetings,       0, homeChords,  0, &breaks,      &themeA,           arp8ths,  24, accentCrash | accentEcho},
    {greetings + 64,  0, homeChords,  0, &breaks,      &themeAnswer,      arp8ths,  24, accentEcho},
    {greetings + 128, 0, homeChords,  0, &breaks,      &themeA,           arp16ths, 24, accentEcho},
    {greetings + 192, 0, homeChords,  0, &breaks,      &themeAnswer,      arp16ths, 24, accentEcho | accentFill},
    // 118 s: the mesh scene
    {mesh,            1, driftChords, 0, &rollingHalf, &themeDrift,       arp16ths, 24, accentCrash | accentMesh},
    {mesh + 64,       0, driftChords, 0, &rollingHalf, &themeDriftAnswer, arp16ths, 24, accentMesh},
    {mesh + 128,      0, driftChords, 0, &rollingHalf, &themeDrift,       arp16ths, 24, accentMesh},
    {mesh + 192,      0, driftChords, 1, &rollingHalf, nullptr,           arp16ths, 24, accentMesh},
    {mesh + 224,      0, driftChords, 3, &breath,      nullptr,           arpOff,   28, accentCameraCuts | accentRunIn},
    // 138 s: the fly-through and the tunnel
    {tunnel,          0, riseChords,  0, &rolling,     &themeRise,        arp16ths, 24, accentCrash | accentEcho},
    {tunnel + 64,     0, riseChords,  0, &rolling,     &themeRiseAnswer,  arp16ths, 24, accentEcho},
    {tunnel + 128,    0, riseChords,  0, &breaks,      &themeRise,        arp16ths, 24, accentEcho},
    {tunnel + 192,    0, riseChords,  0, &breaks,      &themeRiseAnswer,  arp16ths, 24, accentEcho},
    {tunnel + 256,    0, riseChords,  0, &rolling,     &themeRise,        arp16ths, 24, accentCrash | accentEcho},
    {tunnel + 320,    0, riseChords,  0, &rolling,     &themeRiseAnswer,  arp16ths, 24, accentEcho},
    {tunnel + 384,    0, riseChords,  0, &rolling,     &themeRise,        arp16ths, 24, accentEcho},
    {tunnel + 448,    0, riseChords,  0, &rolling,     &themeRiseAnswer,  arp16ths, 24, accentEcho | accentFill},
    // 181 s: the end titles alone
    {endTitles,       0, homeChords,  1, &breath,      nullptr,           arp8ths,  28, accentCrash},
    {endTitles + 64,  0, homeChords,  1, &silent,      nullptr,           arp8ths,  30, accentNone},
    // the cycle again, 128 rows on: the two patterns from the restart position
    {endTitles + 128, 0, homeChords,  1, &breath,      nullptr,           arp8ths,  28, accentNone},
};
// clang-format on
const int phraseCount = sizeof plan / sizeof plan[0];

// Where the picture moves on the music's pattern and row: the cube grid grows and the mesh scene's camera
// switches on rows 8, 24, 40 and 56 (the clock's row 8 begins 7.9 song rows into the pattern).
static int rowOf(int pattern, int row)
{
    return pattern * rowsPerPattern + row;
}
const int gridFirstPattern = 6, gridLastPattern = 9;
const int cameraSwitchRows[] = {
    rowOf(22, 8),  rowOf(22, 24), rowOf(22, 40), rowOf(22, 56), rowOf(23, 8), rowOf(23, 24), rowOf(23, 40),
    rowOf(23, 56), rowOf(24, 8),  rowOf(24, 24), rowOf(24, 40), rowOf(25, 8), rowOf(25, 24), rowOf(25, 40),
}; // pattern 24 keeps its offset at row 56, and the mesh window has closed by 25's

// The tunnel's fog swells, in demo milliseconds.
struct Swell {
    int fromMs;
    int toMs;
};
const Swell fogSwells[3] = {{148000, 151000}, {160000, 162000}, {170000, tunnelEndMs}};

// ---- Writing the parts ------------------------------------------------------------------------------------

// One phrase's span of rows and its bars. The first bar sounds from `from`, `early` rows ahead of its
// downbeat; a last bar shorter than half a bar joins the one before, so the harmony never turns just
// before the next phrase. The song's own last bar is kept however short: it is not followed by a phrase
// but continued, after the wrap, by the rest of that bar at the restart position.
struct Span {
    const Phrase *part;
    int from;
    int to;
    int bars;
};

static int barStart(const Span &span, int bar)
{
    return span.part->row + bar * rowsPerBar;
}

static int barEnd(const Span &span, int bar)
{
    return bar == span.bars - 1 ? span.to : barStart(span, bar + 1);
}

// The row a note of the phrase lands on: the first downbeat is pushed early.
static int placed(const Span &span, int row)
{
    return row == span.part->row ? span.from : row;
}

static const Chord &chordOf(const Span &span, int bar)
{
    return span.part->chords[(span.part->fromChord + bar) % 4];
}

static void writeDrums(const Span &span, int bar)
{
    const Groove &groove = *span.part->groove;
    for (int row = barStart(span, bar); row < barEnd(span, bar); row++) {
        int step = (row - barStart(span, bar)) % rowsPerBar;
        int at = placed(span, row);
        // A kick on the row before the next phrase's downbeat would flam with that downbeat's own.
        if (groove.kick[step] == 'x' && at + 1 < span.to)
            play(at, chKick, xmNoteC4, inKick, kickVolume);
        char snare = groove.snare[step];
        if (snare == 'x')
            play(at, chSnare, xmNoteC4, inSnare, snareVolume);
        else if (snare == 'g')
            play(at, chSnare, xmNoteC4, inSnare, ghostVolume);
        char hat = groove.hat[step];
        if (hat == 'x')
            play(at, chHat, xmNoteC4, inClosedHat, hatVolume);
        else if (hat == 'o')
            play(at, chHat, xmNoteC4, inClosedHat, softHatVolume);
        else if (hat == 'O')
            play(at, chHat, xmNoteC4, inOpenHat, hatVolume);
    }
}

// The fill: the snare gathers pace through the phrase's last eight rows, louder as it goes.
static void writeFill(const Span &span)
{
    const int fillSteps[] = {8, 6, 4, 3, 2, 1}; // rows before the end
    for (int i = 0; i < 6; i++)
        play(span.to - fillSteps[i], chSnare, xmNoteC4, inSnare, 24 + 4 * i);
}

static void writeBass(const Span &span, int bar)
{
    int root = noteValue(chordOf(span, bar).bass);
    for (int row = barStart(span, bar); row < barEnd(span, bar); row++) {
        int at = placed(span, row);
        switch (span.part->groove->bass[(row - barStart(span, bar)) % rowsPerBar]) {
        case 'R':
            play(at, chBass, root, inBass, bassVolume);
            break;
        case 'S':
            play(at, chBass, root - 12, inBass, bassVolume);
            break;
        case 'O':
            play(at, chBass, root + 12, inBass, bassVolume - 8);
            break;
        case 'F':
            play(at, chBass, root + 7, inBass, bassVolume - 6);
            break;
        case '^':
            release(at, chBass);
            break;
        }
    }
}

static void writePad(const Span &span, int bar)
{
    const int channels[3] = {chPadLow, chPadMid, chPadHigh};
    for (int v = 0; v < 3; v++)
        play(placed(span, barStart(span, bar)), channels[v], noteValue(chordOf(span, bar).voicing[v]), inPad,
             span.part->padVolume);
}

// The arpeggio climbs and falls through the chord an octave above the pad.
static void writeArp(const Span &span, int bar)
{
    if (span.part->arp == arpOff)
        return;
    const Chord &chord = chordOf(span, bar);
    int tones[4];
    for (int v = 0; v < 3; v++)
        tones[v] = noteValue(chord.voicing[v]) + 12;
    tones[3] = noteValue(chord.voicing[0]) + 24;
    const int walk[8] = {0, 1, 2, 3, 2, 1, 2, 1};
    int stride = span.part->arp == arp8ths ? 2 : 1;
    for (int i = 0; barStart(span, bar) + i * stride < barEnd(span, bar); i++) {
        int step = i * stride;
        int volume = step % 4 == 0 ? arpVolume : arpVolume - 6;
        play(placed(span, barStart(span, bar) + step), chArp, tones[walk[i % 8]], inPluck, volume);
    }
}

static void writeMelody(const Span &span)
{
    for (int bar = 0; bar < 4 && bar < span.bars; bar++) {
        const Melody &melody = *span.part->melody;
        const char *text = melody.bars[bar];
        for (int step = 0; step < rowsPerBar; step++) {
            while (*text == ' ')
                text++;
            char token[4] = {};
            int length = 0;
            while (*text && *text != ' ' && length < 3)
                token[length++] = *text++;
            int row = barStart(span, bar) + step;
            if (row >= span.to)
                return;
            if (token[0] == '^')
                release(placed(span, row), chLead);
            else if (token[0] != '.')
                play(placed(span, row), chLead, noteValue(token), melody.instrument, melody.volume);
        }
    }
}

// The echo: the lead's notes again, three rows later and softer, on their own channel.
static void writeEcho(const Span &span)
{
    const int delay = 3;
    for (int row = span.from; row + delay < span.to; row++) {
        const XmCell &lead = cellAt(row, chLead);
        if (lead.note == xmKeyOff)
            release(row + delay, chStab);
        else if (lead.note)
            play(row + delay, chStab, lead.note, lead.instrument, echoVolume);
    }
}

// The stab plays the root of the bar's chord an octave up.
static void stab(const Span &span, int row, int volume)
{
    int bar = std::min(std::max(row - span.part->row, 0) / rowsPerBar, span.bars - 1);
    play(row, chStab, noteValue(chordOf(span, bar).bass) + 12, inStab, volume);
}

static void writeAccents(const Span &span)
{
    int accents = span.part->accents;
    if (accents & accentCrash)
        play(span.from, chCrash, xmNoteC4, inCrash, crashVolume);
    if (accents & accentGridHits)
        for (int p = gridFirstPattern; p <= gridLastPattern; p++)
            for (int bar = 0; bar < 4; bar++) {
                int row = rowOf(p, bar * rowsPerBar + 8);
                if (row < span.from || row >= span.to)
                    continue;
                stab(span, row, stabVolume);
                play(row, chCrash, xmNoteC4, inCrash, crashVolume - 16);
            }
    if (accents & accentCameraCuts)
        for (int row : cameraSwitchRows)
            if (row >= span.from && row < span.to)
                play(row, chCrash, xmNoteC4, inCrash, crashVolume - 6);
    if (accents & accentPulse) {
        const int pulse[3] = {0, 6, 12}; // 3 + 3 + 2 eighths
        for (int bar = 0; bar < span.bars; bar++)
            for (int step : pulse)
                if (barStart(span, bar) + step < barEnd(span, bar))
                    stab(span, placed(span, barStart(span, bar) + step), step ? stabVolume - 8 : stabVolume);
    }
    if (accents & accentRiser) {
        const int from = span.to - 32, top = span.to - 2;
        play(from, chWind, xmNoteC4, inWind, 0);
        for (int row = from + 1; row < top; row++)
            setVolume(row, chWind, windVolume * (row - from) / (top - 1 - from));
        release(top, chWind);
    }
}

static bool hasBassLine(const Groove &groove)
{
    return strspn(groove.bass, ".") < strlen(groove.bass);
}

static void writePhrase(int index)
{
    const Phrase &part = plan[index];
    Span span = {&part, part.row - part.early, 0, 0};
    span.to = index + 1 < phraseCount ? plan[index + 1].row - plan[index + 1].early : songRows;
    int rows = span.to - part.row;
    if (index + 1 < phraseCount)
        span.bars = std::max(1, rows / rowsPerBar + (rows % rowsPerBar >= rowsPerBar / 2 ? 1 : 0));
    else
        span.bars = (rows + rowsPerBar - 1) / rowsPerBar; // the wrap goes on with the song's last bar
    if (index > 0) {
        // The theme's last note, and its echo, end where a phrase without them starts.
        const Phrase &before = plan[index - 1];
        if (before.melody && !part.melody)
            release(span.from, chLead);
        if ((before.accents & accentEcho) && !(part.accents & accentEcho))
            release(span.from, chStab);
        // So does the bass, where a groove without a bass line follows one with.
        if (hasBassLine(*before.groove) && !hasBassLine(*part.groove))
            release(span.from, chBass);
    }
    for (int bar = 0; bar < span.bars; bar++) {
        if (bar > 0 || !(part.accents & accentHush))
            writeDrums(span, bar);
        writeBass(span, bar);
        writePad(span, bar);
        writeArp(span, bar);
    }
    if (part.accents & accentFill)
        writeFill(span);
    if (part.melody)
        writeMelody(span);
    if (part.accents & accentEcho)
        writeEcho(span);
    writeAccents(span);
}

// The wind follows the fog: it rises and falls once over each swell, a crash marking the top.
static void writeSwell(const Swell &swell)
{
    int from = rowAtMs(swell.fromMs);
    int to = rowAtMs(swell.toMs);
    int peak = (from + to) / 2;
    for (int at = from; at <= to + 1; at++) {
        if (at == to + 1) {
            release(at, chWind);
            break;
        }
        int volume = (int)lround(windVolume * sin(3.14159265358979 * (at - from) / (to - from)));
        if (at == from)
            play(at, chWind, xmNoteC4, inWind, 0);
        else
            setVolume(at, chWind, volume);
        if (at == peak)
            play(at, chCrash, xmNoteC4, inCrash, crashVolume - 8);
    }
}

static void buildInstruments()
{
    XmInstrument pad = synthPad();
    pad.volumeEnvelope = {{0, 20}, {10, 64}};
    pad.sustainPoint = 1;
    pad.fadeout = 800;
    pad.vibratoDepth = 2;
    pad.vibratoRate = 6;

    XmInstrument bass = synthBass();
    bass.volumeEnvelope = {{0, 64}, {12, 52}, {60, 40}};
    bass.sustainPoint = 2;
    bass.fadeout = 3000;

    XmInstrument lead = synthLead();
    lead.volumeEnvelope = {{0, 0}, {2, 64}, {24, 50}};
    lead.sustainPoint = 2;
    lead.fadeout = 1500;
    lead.vibratoDepth = 4; // a gentle sine vibrato that fades in
    lead.vibratoRate = 10;

    XmInstrument wind = synthWind();
    wind.panning = 150;
    XmInstrument arp = synthPluck();
    arp.panning = 96; // the arpeggio a little to the left, the stab a little to the right
    XmInstrument stab = synthStab();
    stab.panning = 160;
    XmInstrument hat = synthClosedHat();
    hat.panning = 150;
    XmInstrument openHat = synthOpenHat();
    openHat.panning = 150;

    XmInstrument voice = synthVoice();
    voice.volumeEnvelope = {{0, 0}, {6, 64}, {40, 54}};
    voice.sustainPoint = 2;
    voice.fadeout = 900;
    voice.vibratoDepth = 3;
    voice.vibratoRate = 8;

    song.instruments = {synthKick(), synthSnare(), hat, openHat, synthCrash(), bass,
                        pad,         lead,         arp, stab,    wind,         voice};
}

XmSong composeFarAway()
{
    song = XmSong();
    song.name = "far away";
    song.channels = channelCount;
    song.speed = 6;
    song.tempo = 176;
    song.restart = restartPosition;
    buildInstruments();
    XmPattern empty = {rowsPerPattern, std::vector<XmCell>(rowsPerPattern * channelCount, XmCell())};
    song.patterns.assign(patternCount, empty);
    for (int p = 0; p < patternCount; p++)
        song.order.push_back(p);
    for (int i = 0; i < phraseCount; i++)
        writePhrase(i);
    for (const Swell &swell : fogSwells)
        writeSwell(swell);
    return song;
}
