// The font's text and the sprites at the resolution a larger frame is drawn at.
#pragma once

// The magnification of the images for a picture drawn drawnHeight rows high: 1 at the demo's own height
// or below, else enough that an image's pixel is no larger than a drawn one.
int imageMagnification(int drawnHeight);
// Replaces the demo's text and sprite textures, under their own names, by images magnify times as wide
// and as tall, made from the same sources as the data files (the font's outlines, the sprites'
// procedures) and laid out alike, so that their texture coordinates map the same. After prepareAssets.
void uploadSharpImages(int magnify);
