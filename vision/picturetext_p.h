#pragma once

#include "vision/picturetext.h"

namespace Vision {

// Lets the benchmark compare line readers on the calling thread.
class CPictureTextReaderProbe
{
public:
    enum LineReader { Paddle, Tesseract };
    // Takes effect on the thread's next read (the models are loaded again).
    static void UseLineReader(LineReader reader);
    // The detector's input size (long side) on the calling thread; 0: the default.
    static void SetDetectorSide(int side);
};

} // namespace Vision
