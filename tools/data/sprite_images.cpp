// The five sprite images, drawn procedurally: a star, a ring, a flower, a spiral and a soft orb.
#include "data_maker.h"

#include "assets/data_files.h"

#include <math.h>

const double pi = 3.14159265358979323846;
const double centre = sliderImageSize / 2.0;
const int subSamples = 4; // per pixel side, for smooth edges
// Every figure fades out inside this radius, so the outer two rows and columns stay black and the
// square edge of a billboard never shows.
const double figureRadius = 28.5;

// Each figure is an intensity from 0 to 1 at a point given by its distance r from the centre and its
// angle a, measured with the image's rows growing downwards.
typedef double (*Figure)(double r, double a);

static double clamp01(double v)
{
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

// A fading halo that reaches zero at the figure radius.
static double halo(double r, double strength)
{
    double fade = 1 - r / figureRadius;
    return fade > 0 ? strength * fade * fade : 0;
}

// Five points with straight edges, brightest in the middle, in a faint halo.
static double star(double r, double a)
{
    const double outer = 27;
    const double inner = 11;
    const int points = 5;
    double sector = 2 * pi / points;
    // Fold the angle into half a point: 0 at the tip, sector / 2 at the notch.
    double folded = fmod(a + pi / 2 + 4 * pi, sector);
    if (folded > sector / 2)
        folded = sector - folded;
    // Edge from the tip (outer, 0) to the notch (inner, sector / 2), as a line in the plane.
    double tipX = outer, tipY = 0;
    double notchX = inner * cos(sector / 2), notchY = inner * sin(sector / 2);
    double x = r * cos(folded), y = r * sin(folded);
    double side = (notchX - tipX) * (y - tipY) - (notchY - tipY) * (x - tipX);
    if (side >= 0)
        return 1 - 0.35 * r / outer;
    return halo(r, 0.3);
}

// A lit band with a thin inner circle.
static double ring(double r, double)
{
    const double bandRadius = 21, bandHalfWidth = 4.5;
    const double innerRadius = 9, innerHalfWidth = 1.5;
    double band = 1 - fabs(r - bandRadius) / bandHalfWidth;
    double circle = 1 - fabs(r - innerRadius) / innerHalfWidth;
    if (band > 0)
        return 0.55 + 0.45 * sqrt(band);
    if (circle > 0)
        return 0.6;
    return 0;
}

// Six rounded petals around a bright heart, separated from it by a dark seam.
static double flower(double r, double a)
{
    const double heart = 6.5, seam = 8.5;
    if (r < heart)
        return 1;
    if (r < seam)
        return 0.25;
    double petal = 8 + 19 * pow(fabs(cos(3 * a)), 0.7);
    if (r < petal)
        return 0.9 - 0.4 * (r - seam) / (petal - seam);
    return 0;
}

// Three turns of an arm that thickens outwards.
static double spiral(double r, double a)
{
    const double turns = 3;
    const double outer = 27;
    double spacing = outer / turns;
    if (r > outer + 3)
        return 0;
    // The arm passes this angle at radii spacing * (a / 2 pi + k); find the nearest turn.
    double phase = r / spacing - (a + pi) / (2 * pi);
    double turn = floor(phase + 0.5);
    double armRadius = (turn + (a + pi) / (2 * pi)) * spacing;
    if (armRadius < 1 || armRadius > outer)
        return 0;
    double halfWidth = 0.8 + 2.2 * armRadius / outer;
    double d = fabs(r - armRadius);
    return d < halfWidth ? 0.5 + 0.5 * armRadius / outer : 0;
}

// A ball that falls off smoothly to its rim, with a highlight up and to the left.
static double orb(double r, double a)
{
    const double radius = 28;
    if (r >= radius)
        return 0;
    double body = 1 - (r / radius) * (r / radius);
    double x = r * cos(a) + 8, y = r * sin(a) + 8;
    double highlight = 0.35 * exp(-(x * x + y * y) / 40);
    return clamp01(0.85 * body * body + highlight);
}

static const Figure figures[sliderImageCount] = {star, ring, flower, spiral, orb};

std::vector<unsigned char> makeSpriteImage(int index, int magnify)
{
    const int size = sliderImageSize * magnify;
    std::vector<unsigned char> image((size_t)size * size, 0);
    if (index < 0 || index >= sliderImageCount)
        return image;
    Figure figure = figures[index];
    // Sample points in the pixels of the image's own size, so that a magnified image samples finer.
    for (int row = 0; row < size; row++)
        for (int column = 0; column < size; column++) {
            double sum = 0;
            for (int sy = 0; sy < subSamples; sy++)
                for (int sx = 0; sx < subSamples; sx++) {
                    double x = (column + (sx + 0.5) / subSamples) / magnify - centre;
                    double y = (row + (sy + 0.5) / subSamples) / magnify - centre;
                    double r = sqrt(x * x + y * y);
                    sum += r < figureRadius ? clamp01(figure(r, atan2(y, x))) : 0;
                }
            image[(size_t)row * size + column] = (unsigned char)lround(255 * sum / (subSamples * subSamples));
        }
    return image;
}
