// Writes XM 1.04 modules: the header, every cell of every pattern mask-packed, and delta-coded samples.
#include "xm_writer.h"

#include <math.h>

// Serializes a song into the bytes of an XM module, appended strictly in file order to one growing
// vector. The small put functions write little-endian fields; writeXm lays down the song header
// and order table, then the patterns, then the instruments, each with its sample behind it.
// Nothing is patched afterwards, so a size is either a constant that must match the fields written
// or is known before its data goes out. tuneInstrument stands apart and fills in the pitch fields
// that putInstrument writes.
const int songHeaderSize = 276; // counted from the field that holds it
// Its own length (4 bytes), the packing type (1), the row count (2) and the packed size (2).
const int patternHeaderSize = 9;
const int instrumentHeaderSize = 263; // the size trackers conventionally write
const int sampleHeaderSize = 40;
const int envelopePoints = 12;
const double c4Hz = 261.6256;
const double c4Rate = 8363.0; // frames per second at which note C-4 plays an untuned sample

// Keeps the low eight bits, so a negative relative note comes out in two's complement: -1 becomes
// 0xff.
static void putByte(std::vector<unsigned char> &out, int value)
{
    out.push_back((unsigned char)(value & 0xff));
}

static void putWord(std::vector<unsigned char> &out, int value)
{
    putByte(out, value);
    putByte(out, value >> 8);
}

static void putLong(std::vector<unsigned char> &out, uint32_t value)
{
    putWord(out, (int)(value & 0xffff));
    putWord(out, (int)(value >> 16));
}

// Cuts longer text and fills shorter text up with zeros, which keeps the fields after it at their
// fixed offsets.
static void putText(std::vector<unsigned char> &out, const std::string &text, size_t width)
{
    for (size_t i = 0; i < width; i++)
        putByte(out, i < text.size() ? text[i] : 0);
}

static void putZeros(std::vector<unsigned char> &out, size_t count)
{
    out.insert(out.end(), count, 0);
}

void tuneInstrument(XmInstrument &instrument, double sampleRate, double toneHz)
{
    // In semitones. A tone of 261.6256 Hz at 22050 frames per second gives 12 * log2(22050 /
    // 8363), about 16.78: relative note 16, finetune 100.
    double shift = 12.0 * log2(sampleRate * c4Hz / (toneHz * c4Rate));
    int whole = (int)floor(shift);
    int fine = (int)lround((shift - whole) * 128.0);
    // A fraction just below one rounds to 128, which a signed byte would hold as -128, so it
    // carries into the next semitone.
    if (fine == 128) {
        whole++;
        fine = 0;
    }
    instrument.relativeNote = whole;
    instrument.finetune = fine;
}

// A cell as a mask byte (bit 7 set) followed only by its non-zero parts.
static void putCell(std::vector<unsigned char> &out, const XmCell &cell)
{
    const unsigned char parts[5] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.parameter};
    int mask = 0x80;
    for (int i = 0; i < 5; i++)
        if (parts[i])
            mask |= 1 << i;
    // Bit i announces part i: note 49 with instrument 1 alone packs to 0x83, 49, 1, and an empty
    // cell to the single byte 0x80.
    putByte(out, mask);
    for (int i = 0; i < 5; i++)
        if (parts[i])
            putByte(out, parts[i]);
}

static void putPattern(std::vector<unsigned char> &out, const XmPattern &pattern)
{
    // Packed into its own buffer first, because the header states the packed size ahead of the
    // cells.
    std::vector<unsigned char> packed;
    for (const XmCell &cell : pattern.cells)
        putCell(packed, cell);
    putLong(out, patternHeaderSize);
    putByte(out, 0);
    putWord(out, pattern.rows);
    putWord(out, (int)packed.size());
    out.insert(out.end(), packed.begin(), packed.end());
}

static void putEnvelope(std::vector<unsigned char> &out, const std::vector<XmEnvelopePoint> &points)
{
    for (int i = 0; i < envelopePoints; i++) {
        bool used = i < (int)points.size();
        putWord(out, used ? points[i].tick : 0);
        putWord(out, used ? points[i].value : 0);
    }
}

static void putInstrument(std::vector<unsigned char> &out, const XmInstrument &instrument)
{
    size_t start = out.size();
    putLong(out, instrumentHeaderSize);
    putText(out, instrument.name, 22);
    putByte(out, 0);
    putWord(out, 1);
    putLong(out, sampleHeaderSize);
    putZeros(out, 96); // every note plays sample 0
    putEnvelope(out, instrument.volumeEnvelope);
    putEnvelope(out, {});
    putByte(out, (int)instrument.volumeEnvelope.size());
    putByte(out, 0);
    putByte(out, instrument.sustainPoint < 0 ? 0 : instrument.sustainPoint);
    putByte(out, 0);
    putByte(out, 0);
    putZeros(out, 3);
    int envelopeType = 0;
    if (!instrument.volumeEnvelope.empty())
        envelopeType = instrument.sustainPoint < 0 ? 1 : 3; // on, and sustained until key-off
    putByte(out, envelopeType);
    putByte(out, 0);
    putByte(out, 0); // sine vibrato
    putByte(out, 0);
    putByte(out, instrument.vibratoDepth);
    putByte(out, instrument.vibratoRate);
    putWord(out, instrument.fadeout);
    // The fields above come to 241 bytes, so 22 zeros complete the header.
    putZeros(out, instrumentHeaderSize - (out.size() - start));

    // The sample header counts bytes, two to a frame.
    putLong(out, (uint32_t)instrument.frames.size() * 2);
    putLong(out, (uint32_t)instrument.loopStart * 2);
    putLong(out, (uint32_t)instrument.loopLength * 2);
    putByte(out, instrument.volume);
    putByte(out, instrument.finetune);
    putByte(out, (instrument.loopLength > 0 ? 1 : 0) | 0x10); // forward loop, 16-bit data
    putByte(out, instrument.panning);
    putByte(out, instrument.relativeNote);
    putByte(out, 0);
    putText(out, instrument.name, 22);

    // Each frame is stored as its difference from the one before, wrapped to 16 bits. From 30000
    // to -30000 the difference -60000 is written as 5536, and adding that back wraps to -30000
    // again.
    int16_t previous = 0;
    for (int16_t frame : instrument.frames) {
        putWord(out, (uint16_t)(frame - previous));
        previous = frame;
    }
}

std::vector<unsigned char> writeXm(const XmSong &song)
{
    std::vector<unsigned char> out;
    putText(out, "Extended Module: ", 17);
    putText(out, song.name, 20);
    putByte(out, 0x1a);
    putText(out, "glim-data", 20);
    putWord(out, 0x0104);
    // This field's four bytes, the eight words after it and the 256-byte order table make up the
    // 276.
    putLong(out, songHeaderSize);
    putWord(out, (int)song.order.size());
    putWord(out, song.restart);
    putWord(out, song.channels);
    putWord(out, (int)song.patterns.size());
    putWord(out, (int)song.instruments.size());
    putWord(out, 1); // linear frequency table
    putWord(out, song.speed);
    putWord(out, song.tempo);
    for (int i = 0; i < 256; i++)
        putByte(out, i < (int)song.order.size() ? song.order[i] : 0);
    for (const XmPattern &pattern : song.patterns)
        putPattern(out, pattern);
    for (const XmInstrument &instrument : song.instruments)
        putInstrument(out, instrument);
    return out;
}
