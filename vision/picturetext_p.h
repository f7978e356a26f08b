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
};

} // namespace Vision
