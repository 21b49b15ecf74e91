// The video containers the capture writes, known by the output name's extension in any case.
#pragma once

#include <string>

enum Container { notAVideo, mp4File, matroskaFile, webmFile };

// The container that name's extension asks for (.mp4, .mkv or .webm, in any case), or notAVideo.
Container containerOf(const std::string &name);
// The extensions taken, for messages: ".mp4, .mkv or .webm".
extern const char *const videoExtensions;
