#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

// The pictures the text reader is measured on: phone-sized posters whose ad line holds one of
// the keywords, posters whose text holds none, and photographs without text. Made the same
// from the same seed.
namespace OcrCorpus {

// The keywords a plan would list; the ad lines each hold one.
const QStringList &Keywords();

struct Sample
{
    QString name; // file name in the corpus folder
    QString kind; // "ad poster", "benign poster", "photograph"
    QString keyword; // the keyword the picture holds; empty for the others
    int glyphPx = 0; // pixel size of the keyword line's glyphs
    QString style; // how the ad line is drawn
};

// Writes the corpus as JPEG files (quality 75-92) into the folder with a manifest; photos are
// real ones from photoFolders when there are any, otherwise generated textures.
std::vector<Sample> Generate(const QString &folder, const QStringList &photoFolders, int adPosters, int benignPosters,
                             int photographs, quint32 seed);
// The manifest of a folder Generate wrote; empty when there is none.
std::vector<Sample> Load(const QString &folder);

} // namespace OcrCorpus
