// A small writer of XM 1.04 modules: patterns of cells, one-sample instruments and the order list.
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

const int xmKeyOff = 97;      // the note value that releases a sounding note
const int xmNoteC4 = 49;      // note values count semitones from C-0 = 1
const int xmVolumeSet = 0x10; // volume column: 0x10 + v sets the volume v (0 to 64)

struct XmCell {
    unsigned char note;
    unsigned char instrument;
    unsigned char volume;
    unsigned char effect;
    unsigned char parameter;
};

// rows x channels cells, row by row.
struct XmPattern {
    int rows;
    std::vector<XmCell> cells;
};

struct XmEnvelopePoint {
    int tick;
    int value; // 0 to 64
};

// An instrument with a single 16-bit sample that covers every note.
struct XmInstrument {
    std::string name;
    std::vector<int16_t> frames;
    int loopStart;  // in frames
    int loopLength; // in frames; 0 for a sample that plays once
    int volume;     // 0 to 64
    int panning;    // 0 to 255, 128 centre
    int relativeNote;
    int finetune;
    std::vector<XmEnvelopePoint> volumeEnvelope; // empty: no envelope
    int sustainPoint;                            // index into the envelope, -1 for none
    int fadeout;
    int vibratoDepth; // auto-vibrato (sine), 0 for none
    int vibratoRate;
};

struct XmSong {
    std::string name;
    int channels;
    int speed;
    int tempo;
    int restart;
    std::vector<int> order;
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};

// The relative note and finetune that make a sample, recorded at sampleRate and holding a tone of toneHz,
// sound at the pitch of the note it is played at.
void tuneInstrument(XmInstrument &instrument, double sampleRate, double toneHz);
// The whole module file.
std::vector<unsigned char> writeXm(const XmSong &song);
