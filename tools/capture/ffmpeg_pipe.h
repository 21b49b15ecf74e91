// A video made by ffmpeg from raw frames piped to it, muxed with a WAV sound track; or made of chunks
// encoded apart and joined without encoding them again.
#pragma once

#include <string>
#include <vector>

// What the video is made for: the container comes from the output's name.
struct VideoForm {
    int width, height;
    double fps;
    int siteLines; // 0 for a plain video; 1080 or 2160 for one made for the video sites
    // The encoder's threads: 0 for as many as it likes (1.5 a core), else this process's share of the
    // cores, which also bounds the frames it holds at once.
    int encoderThreads;
};

// The full path of an executable found on the PATH, or "" when there is none.
std::string findOnPath(const char *program);
// Sound samples to leave out at the start of the track muxed into videoPath: as many as the audio
// encoder puts before it, so that without an edit list the sound starts with the first frame.
long audioEncoderLead(const std::string &videoPath, int rate);
// Starts ffmpeg (found at ffmpegPath) writing writePath in the container that the name videoPath asks
// for, from raw RGB frames of the form's size at its rate on its standard input and the sound track in
// wavPath; with no wavPath, the video alone, in NUT (whose time base is the frame rate itself, so
// that no frame time is rounded), as a chunk for joinVideoChunks.
bool openVideoPipe(const std::string &ffmpegPath, const std::string &videoPath, const std::string &writePath,
                   const std::string &wavPath, const VideoForm &form);
// Sends one frame (RGB, top row first); false once ffmpeg has stopped reading.
bool writeVideoFrame(const std::vector<unsigned char> &rgb);
// Closes the pipe and waits for ffmpeg; true when it finished the file.
bool closeVideoPipe();
// Joins the chunks (of chunkFrames[i] frames each) in order into writePath (in videoPath's container),
// their frames copied as they are, with the sound track of wavPath encoded once; true when ffmpeg
// finished the file.
bool joinVideoChunks(const std::string &ffmpegPath, const std::vector<std::string> &chunks,
                     const std::vector<long> &chunkFrames, const std::string &videoPath,
                     const std::string &writePath, const std::string &wavPath, const VideoForm &form);
