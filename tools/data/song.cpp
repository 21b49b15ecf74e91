// "Far away": a dreamy drum and bass track in A minor at 176 BPM that follows the demo's pictures.
//
// Every pattern is 64 rows at speed 6 (5451 ms), four bars of 16 rows, one chord per bar. Pattern p plays
// at order position p, so the picture's time t (demo seconds) falls in pattern t / 5.37.
//
// Pattern  Demo s    Section
//  0-1       0- 11   Intro, under the title and the sprite rows: the pad alone on Am F C G, a plucked
//  arpeggio. 2-3      11- 21   The intro deepens: long bass notes, a heartbeat kick, hats; a snare fill
//  closes 3. 4-5      21- 32   Credits: the half-time groove comes in under the credits, crash on the
//  downbeat; no melody
//                    yet, a wind riser at the end of 5 leads to the cube grid.
//  6-9      32- 54   Cube grid: the main theme on the lead. The grid grows on rows 8, 24, 40 and 56, the
//                    half-time snare of every bar; those four hits are doubled by a chord stab and a crash.
// 10-13     54- 75   Fog column: the harmony drifts to Dm7 Am7 Fmaj7 Em7, sparse drums, long bass, the
//                    slow second theme with a tracker echo three rows behind it.
// 14-16     75- 91   Cube tree: back home on Am F C G with two-step breaks and a sixteenth arpeggio; the
//                    theme returns in 15 and 16.
// 17        91- 97   The sprite rows again: a breath, pad and arpeggio over hats, a riser into the greetings.
// 18-21     97-118   Greetings: the full groove and the theme with its echo, the answer phrase in 19 and 21.
// 22-25    118-140   Mesh scene: the drifting harmony over rolling drums. A crash on every camera switch
//                    (rows 0, 16, 32, 48) and a 3-3-2 stab pulse on rows 0, 6 and 12 of each bar, close to
//                    the picture's half-second beat. The last bar of 25 rolls into the fly-through.
// 26-33    140-183   Tunnel: a rising progression F G Em Am with the third theme. The wind swells with the
//                    fog at 148-151 s, 160-162 s and the long one at 170-181 s.
// 34-35    183-194   End titles: the groove falls away to pad and arpeggio on the home chords; the song
//                    restarts at pattern 2 and loops cleanly into the deepening intro.
#include "song.h"

#include "synth.h"

#include <math.h>

const int rowsPerPattern = 64;
const int rowsPerBar = 16;
const int patternCount = 36;
const int restartPosition = 2;
const double demoMsPerPattern = 5370.0; // the demo clock's model of one pattern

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

static XmCell &cellAt(int pattern, int row, int channel)
{
    return song.patterns[pattern].cells[row * channelCount + channel];
}

static void play(int pattern, int row, int channel, int note, int instrument, int volume)
{
    XmCell &cell = cellAt(pattern, row, channel);
    cell.note = (unsigned char)note;
    cell.instrument = (unsigned char)instrument;
    cell.volume = (unsigned char)(xmVolumeSet + volume);
}

static void release(int pattern, int row, int channel)
{
    XmCell &cell = cellAt(pattern, row, channel);
    cell.note = xmKeyOff;
    cell.instrument = 0;
    cell.volume = 0;
}

static void setVolume(int pattern, int row, int channel, int volume)
{
    cellAt(pattern, row, channel).volume = (unsigned char)(xmVolumeSet + volume);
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

// ---- Melodies: four bars of sixteen rows; a note starts, "." holds, "^" releases
// ---------------------------

const char *themeA[4] = {
    "E5 .  .  .  .  .  D5 .  E5 .  .  .  A5 .  .  . ",
    "G5 .  .  .  .  .  F5 .  E5 .  .  .  C5 .  .  . ",
    "E5 .  .  .  .  .  D5 .  C5 .  .  .  G4 .  .  . ",
    "B4 .  .  .  .  .  C5 .  D5 .  .  .  .  .  ^  . ",
};
const char *themeAnswer[4] = {
    "E5 .  .  .  .  .  D5 .  E5 .  .  .  A5 .  .  . ",
    "C6 .  .  .  .  .  B5 .  A5 .  .  .  F5 .  .  . ",
    "G5 .  .  .  .  .  E5 .  G5 .  .  .  C6 .  .  . ",
    "B5 .  .  .  .  .  .  .  .  .  A5 .  G5 .  .  . ",
};
const char *themeDrift[4] = {
    "A5 .  .  .  .  .  .  .  .  .  .  .  F5 .  .  . ",
    "E5 .  .  .  .  .  .  .  C5 .  .  .  .  .  .  . ",
    "A5 .  .  .  .  .  G5 .  .  .  F5 .  .  .  .  . ",
    "G5 .  .  .  .  .  .  .  .  .  .  .  ^  .  .  . ",
};
const char *themeDriftAnswer[4] = {
    "D6 .  .  .  .  .  .  .  C6 .  .  .  A5 .  .  . ",
    "C6 .  .  .  .  .  .  .  .  .  .  .  E5 .  .  . ",
    "F5 .  .  .  A5 .  .  .  C6 .  .  .  .  .  .  . ",
    "B5 .  .  .  .  .  .  .  G5 .  .  .  E5 .  .  . ",
};
const char *themeRise[4] = {
    "A5 .  .  C6 .  .  A5 .  G5 .  .  .  F5 .  .  . ",
    "G5 .  .  B5 .  .  G5 .  D5 .  .  .  .  .  .  . ",
    "E5 .  .  G5 .  .  B5 .  A5 .  .  .  G5 .  .  . ",
    "A5 .  .  .  .  .  .  .  .  .  .  .  ^  .  .  . ",
};
const char *themeRiseAnswer[4] = {
    "A5 .  .  C6 .  .  A5 .  G5 .  .  .  F5 .  .  . ",
    "G5 .  .  B5 .  .  D6 .  .  .  C6 .  B5 .  .  . ",
    "B5 .  .  .  G5 .  .  .  E5 .  .  .  G5 .  .  . ",
    "A5 .  .  .  .  .  .  .  .  .  .  .  .  .  ^  . ",
};

// ---- Drums: one bar per string; x hit, o softer hit, g ghost
// -----------------------------------------------

struct Groove {
    const char *kick;
    const char *snare;
    const char *hat;  // x closed accent, o closed soft, O open
    const char *bass; // R root, O octave up, F fifth, ^ release
};

const Groove heartbeat = {
    "x...............",
    "................",
    "..o...o...o...o.",
    "R...............",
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
    "R...............",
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

// ---- The plan of the song, one line per pattern --------------------------------------------------------

enum Arp { arpEighths, arpSixteenths };
enum Accent {
    accentNone = 0,
    accentCrash = 1,       // a crash on the first row
    accentFill = 2,        // a snare fill in the last bar
    accentRiser = 4,       // the wind rises through the last two bars
    accentGridHits = 8,    // stab and crash on rows 8, 24, 40, 56
    accentCameraCuts = 16, // crash on rows 0, 16, 32, 48
    accentPulse = 32,      // stab on rows 0, 6, 12 of every bar
    accentEcho = 64,       // the lead echoed three rows later
};

struct PatternPlan {
    const Chord *chords;
    const Groove *groove;
    const char *const *melody;
    Arp arp;
    int padVolume;
    int accents;
};

const PatternPlan plan[patternCount] = {
    // chords      groove      melody             arp            pad  accents
    {homeChords, &silent, nullptr, arpEighths, 30, accentCrash},                                  // 0
    {homeChords, &breath, nullptr, arpEighths, 30, accentNone},                                   // 1
    {homeChords, &heartbeat, nullptr, arpEighths, 28, accentNone},                                // 2
    {homeChords, &heartbeat, nullptr, arpEighths, 28, accentFill},                                // 3
    {homeChords, &halftime, nullptr, arpEighths, 26, accentCrash},                                // 4
    {homeChords, &halftime, nullptr, arpEighths, 26, accentRiser},                                // 5
    {homeChords, &halftime, themeA, arpEighths, 24, accentCrash | accentGridHits},                // 6
    {homeChords, &halftime, themeAnswer, arpEighths, 24, accentGridHits},                         // 7
    {homeChords, &halftime, themeA, arpEighths, 24, accentGridHits},                              // 8
    {homeChords, &halftime, themeAnswer, arpEighths, 24, accentGridHits | accentFill},            // 9
    {driftChords, &sparse, themeDrift, arpEighths, 28, accentCrash | accentEcho},                 // 10
    {driftChords, &sparse, themeDriftAnswer, arpEighths, 28, accentEcho},                         // 11
    {driftChords, &sparse, themeDrift, arpEighths, 28, accentEcho},                               // 12
    {driftChords, &sparse, themeDriftAnswer, arpEighths, 28, accentEcho | accentFill},            // 13
    {homeChords, &breaks, nullptr, arpSixteenths, 24, accentCrash},                               // 14
    {homeChords, &breaks, themeA, arpSixteenths, 24, accentEcho},                                 // 15
    {homeChords, &breaks, themeAnswer, arpSixteenths, 24, accentEcho},                            // 16
    {homeChords, &breath, nullptr, arpEighths, 30, accentRiser},                                  // 17
    {homeChords, &breaks, themeA, arpEighths, 24, accentCrash | accentEcho},                      // 18
    {homeChords, &breaks, themeAnswer, arpEighths, 24, accentEcho},                               // 19
    {homeChords, &breaks, themeA, arpSixteenths, 24, accentEcho},                                 // 20
    {homeChords, &breaks, themeAnswer, arpSixteenths, 24, accentEcho | accentFill},               // 21
    {driftChords, &rolling, themeDrift, arpSixteenths, 24, accentCameraCuts | accentPulse},       // 22
    {driftChords, &rolling, themeDriftAnswer, arpSixteenths, 24, accentCameraCuts | accentPulse}, // 23
    {driftChords, &rolling, themeDrift, arpSixteenths, 24, accentCameraCuts | accentPulse},       // 24
    {driftChords, &rolling, themeDriftAnswer, arpSixteenths, 24,
     accentCameraCuts | accentPulse | accentFill | accentRiser},                         // 25
    {riseChords, &rolling, themeRise, arpSixteenths, 24, accentCrash | accentEcho},      // 26
    {riseChords, &rolling, themeRiseAnswer, arpSixteenths, 24, accentEcho},              // 27
    {riseChords, &breaks, themeRise, arpSixteenths, 24, accentEcho},                     // 28
    {riseChords, &breaks, themeRiseAnswer, arpSixteenths, 24, accentEcho},               // 29
    {riseChords, &rolling, themeRise, arpSixteenths, 24, accentCrash | accentEcho},      // 30
    {riseChords, &rolling, themeRiseAnswer, arpSixteenths, 24, accentEcho},              // 31
    {riseChords, &rolling, themeRise, arpSixteenths, 24, accentEcho},                    // 32
    {riseChords, &rolling, themeRiseAnswer, arpSixteenths, 24, accentEcho | accentFill}, // 33
    {homeChords, &sparse, nullptr, arpEighths, 28, accentCrash},                         // 34
    {homeChords, &breath, nullptr, arpEighths, 30, accentNone},                          // 35
};

// The tunnel's fog swells, in demo milliseconds.
struct Swell {
    int fromMs;
    int toMs;
};
const Swell fogSwells[3] = {{148000, 151000}, {160000, 162000}, {170000, 181000}};

// ---- Levels (of 64) ---------------------------------------------------------------------------------------

const int kickVolume = 60;
const int snareVolume = 46;
const int ghostVolume = 14;
const int hatVolume = 30;
const int softHatVolume = 17;
const int bassVolume = 44;
const int leadVolume = 34;
const int echoVolume = 14;
const int arpVolume = 20;
const int stabVolume = 26;
const int crashVolume = 30;
const int windVolume = 48;

// ---- Writing the parts ------------------------------------------------------------------------------------

static void writeDrums(int p, int bar, const Groove &groove, bool fill)
{
    for (int step = 0; step < rowsPerBar; step++) {
        int row = bar * rowsPerBar + step;
        if (groove.kick[step] == 'x')
            play(p, row, chKick, xmNoteC4, inKick, kickVolume);
        char snare = groove.snare[step];
        if (snare == 'x')
            play(p, row, chSnare, xmNoteC4, inSnare, snareVolume);
        else if (snare == 'g')
            play(p, row, chSnare, xmNoteC4, inSnare, ghostVolume);
        char hat = groove.hat[step];
        if (hat == 'x')
            play(p, row, chHat, xmNoteC4, inClosedHat, hatVolume);
        else if (hat == 'o')
            play(p, row, chHat, xmNoteC4, inClosedHat, softHatVolume);
        else if (hat == 'O')
            play(p, row, chHat, xmNoteC4, inOpenHat, hatVolume);
    }
    if (!fill)
        return;
    // The fill: the snare gathers pace through the bar's second half, louder as it goes.
    const int fillSteps[] = {8, 10, 12, 13, 14, 15};
    for (int i = 0; i < 6; i++)
        play(p, bar * rowsPerBar + fillSteps[i], chSnare, xmNoteC4, inSnare, 24 + 4 * i);
}

static void writeBass(int p, int bar, const Groove &groove, const Chord &chord)
{
    int root = noteValue(chord.bass);
    for (int step = 0; step < rowsPerBar; step++) {
        int row = bar * rowsPerBar + step;
        switch (groove.bass[step]) {
        case 'R':
            play(p, row, chBass, root, inBass, bassVolume);
            break;
        case 'O':
            play(p, row, chBass, root + 12, inBass, bassVolume - 8);
            break;
        case 'F':
            play(p, row, chBass, root + 7, inBass, bassVolume - 6);
            break;
        case '^':
            release(p, row, chBass);
            break;
        }
    }
}

static void writePad(int p, int bar, const Chord &chord, int volume)
{
    const int channels[3] = {chPadLow, chPadMid, chPadHigh};
    for (int v = 0; v < 3; v++)
        play(p, bar * rowsPerBar, channels[v], noteValue(chord.voicing[v]), inPad, volume);
}

// The arpeggio climbs and falls through the chord an octave above the pad.
static void writeArp(int p, int bar, const Chord &chord, Arp arp)
{
    int tones[4];
    for (int v = 0; v < 3; v++)
        tones[v] = noteValue(chord.voicing[v]) + 12;
    tones[3] = noteValue(chord.voicing[0]) + 24;
    const int walk[8] = {0, 1, 2, 3, 2, 1, 2, 1};
    int stride = arp == arpEighths ? 2 : 1;
    for (int i = 0; i * stride < rowsPerBar; i++) {
        int step = i * stride;
        int volume = step % 4 == 0 ? arpVolume : arpVolume - 6;
        play(p, bar * rowsPerBar + step, chArp, tones[walk[i % 8]], inPluck, volume);
    }
}

static void writeMelody(int p, const char *const *melody, bool echo)
{
    for (int bar = 0; bar < 4; bar++) {
        const char *text = melody[bar];
        for (int step = 0; step < rowsPerBar; step++) {
            while (*text == ' ')
                text++;
            char token[4] = {};
            int length = 0;
            while (*text && *text != ' ' && length < 3)
                token[length++] = *text++;
            int row = bar * rowsPerBar + step;
            if (token[0] == '^')
                release(p, row, chLead);
            else if (token[0] != '.')
                play(p, row, chLead, noteValue(token), inLead, leadVolume);
        }
    }
    if (!echo)
        return;
    // The echo: the lead's notes again, three rows later and softer, on their own channel.
    const int delay = 3;
    for (int row = 0; row + delay < rowsPerPattern; row++) {
        const XmCell &lead = cellAt(p, row, chLead);
        if (lead.note == xmKeyOff)
            release(p, row + delay, chStab);
        else if (lead.note)
            play(p, row + delay, chStab, lead.note, inLead, echoVolume);
    }
}

static void writeAccents(int p, const PatternPlan &part)
{
    if (part.accents & accentCrash)
        play(p, 0, chCrash, xmNoteC4, inCrash, crashVolume);
    if (part.accents & accentGridHits) {
        for (int bar = 0; bar < 4; bar++) {
            int row = bar * rowsPerBar + 8;
            play(p, row, chStab, noteValue(part.chords[bar].bass) + 12, inStab, stabVolume);
            play(p, row, chCrash, xmNoteC4, inCrash, crashVolume - 16);
        }
    }
    if (part.accents & accentCameraCuts)
        for (int bar = 0; bar < 4; bar++)
            play(p, bar * rowsPerBar, chCrash, xmNoteC4, inCrash, crashVolume - 6);
    if (part.accents & accentPulse) {
        const int pulse[3] = {0, 6, 12}; // 3 + 3 + 2 eighths
        for (int bar = 0; bar < 4; bar++)
            for (int step : pulse)
                play(p, bar * rowsPerBar + step, chStab, noteValue(part.chords[bar].bass) + 12, inStab,
                     step ? stabVolume - 8 : stabVolume);
    }
    if (part.accents & accentRiser) {
        const int from = 32;
        play(p, from, chWind, xmNoteC4, inWind, 0);
        for (int row = from + 1; row < rowsPerPattern; row++)
            setVolume(p, row, chWind, windVolume * (row - from) / (rowsPerPattern - 1 - from));
        if (p + 1 < patternCount)
            release(p + 1, 0, chWind);
    }
}

// The wind follows the fog: it rises and falls once over each swell, a crash marking the top.
static void writeSwell(const Swell &swell)
{
    int from = (int)lround(swell.fromMs / demoMsPerPattern * rowsPerPattern);
    int to = (int)lround(swell.toMs / demoMsPerPattern * rowsPerPattern);
    int peak = (from + to) / 2;
    for (int at = from; at <= to + 1; at++) {
        int p = at / rowsPerPattern, row = at % rowsPerPattern;
        if (at == to + 1) {
            release(p, row, chWind);
            break;
        }
        int volume = (int)lround(windVolume * sin(3.14159265358979 * (at - from) / (to - from)));
        if (at == from)
            play(p, row, chWind, xmNoteC4, inWind, 0);
        else
            setVolume(p, row, chWind, volume);
        if (at == peak)
            play(p, row, chCrash, xmNoteC4, inCrash, crashVolume - 8);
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

    song.instruments = {synthKick(), synthSnare(), hat, openHat, synthCrash(), bass,
                        pad,         lead,         arp, stab,    wind};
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
    for (int p = 0; p < patternCount; p++) {
        song.order.push_back(p);
        const PatternPlan &part = plan[p];
        for (int bar = 0; bar < 4; bar++) {
            bool fill = (part.accents & accentFill) && bar == 3;
            writeDrums(p, bar, *part.groove, fill);
            writeBass(p, bar, *part.groove, part.chords[bar]);
            writePad(p, bar, part.chords[bar], part.padVolume);
            writeArp(p, bar, part.chords[bar], part.arp);
        }
        if (part.melody)
            writeMelody(p, part.melody, part.accents & accentEcho);
        else if (p > 0 && plan[p - 1].melody) {
            // The theme's last note, and its echo, end where the next section starts.
            release(p, 0, chLead);
            release(p, 0, chStab);
        }
        writeAccents(p, part);
    }
    for (const Swell &swell : fogSwells)
        writeSwell(swell);
    return song;
}
