#pragma once

#include "vision/readbudget.h"

#include <QImage>
#include <QString>

namespace Vision {

// What was read from one picture.
struct PictureText
{
    enum Status {
        Read,          // all of the picture was read (text may be empty: no text in it)
        OutOfTime,     // the budget ran out; `text` holds what was read before it did
        Unreadable,    // missing, broken, hostile or oversized file
        EngineMissing, // the models are not installed or failed to load
    };
    Status status = Read;
    // The recognised lines in reading order, joined with '\n', as the engine read them.
    QString text;
    // Why a picture gave no text (Unreadable, EngineMissing); empty otherwise.
    QString error;
};

// Reads the text in pictures. Models are loaded once per thread, on first use, and kept for
// the thread's life (with their buffers, 100 MB or more a thread). Safe to call from any
// number of threads at once; each read runs on its calling thread only (OpenCV's own threads
// are turned off).
class CPictureTextReader
{
public:
    // True when the models can be loaded here; otherwise `why` says what is missing. Loads them
    // on the calling thread: ask from a reading thread, not from the GUI's.
    static bool Available(QString *why = nullptr);
    // The folder the models are read from: $QKA_OCR_MODELS, else the one set at build time.
    static QString ModelDir();

    // The file is read with the size limits of the picture reader; no halving before
    // recognition (small glyphs must keep their pixels). The budget counts from the call, decoding
    // included, and is checked before the detector and before each line; giveWay, when set, is
    // called before each step.
    static PictureText ReadFile(const QString &file, const ReadBudget &budget, const GiveWay &giveWay = {});
    static PictureText ReadImage(const QImage &image, const ReadBudget &budget, const GiveWay &giveWay = {});
};

} // namespace Vision
