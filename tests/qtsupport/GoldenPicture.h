// Pixel-exact picture comparisons: two pictures against each other, and a picture against its
// committed golden PNG under tests/view/golden/.
#pragma once

#include <QImage>
#include <QPoint>

#include <string>

// Pixels whose colour (alpha ignored) differs between two pictures of the same size; the first
// one found, row by row, goes to *pptFirst when given.
int CountDifferingPixels(const QImage& a, const QImage& b, QPoint* pptFirst = nullptr);

// Compares image with tests/view/golden/<name>.png pixel by pixel and fails the test on any
// difference, writing the picture drawn to a temporary file. With the environment variable
// VIRELMO_UPDATE_GOLDEN set (to anything), writes the golden instead.
void ExpectMatchesGolden(const QImage& image, const std::string& name);
